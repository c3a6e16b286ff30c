// A protocol's segments as the model's table of segment fields has them (model/segment_fields.*):
// each kind's fields in the order its record lists them, their defaults and an arrow key's step;
// and the protocol file's text (record/segment_text.cpp) the page writes for the core to read.
// Which values are accepted is the core's to say.

export type SegmentKind = "pulse" | "train" | "ramp" | "sine" | "noise";

export const segmentKinds: SegmentKind[] = ["pulse", "train", "ramp", "sine", "noise"];

export interface SegmentField {
  name: string; // as the core's refusals name it
  step: number;
  whole: boolean; // a whole number (times, counts, the seed) rather than a float
}

const field = (name: string, step: number, whole: boolean): SegmentField => ({ name, step, whole });
const start = field("start", 10, true);
const duration = field("duration", 10, true);

// Each kind's fields, in its record's order, with a new segment's values.
export const kindFields: Record<SegmentKind, { fields: SegmentField[]; defaults: string[] }> = {
  pulse: {
    fields: [start, duration, field("amplitude", 10, false)],
    defaults: ["0", "500", "100"],
  },
  train: {
    fields: [
      start,
      field("width", 1, true),
      field("period", 10, true),
      field("count", 1, true),
      field("amplitude", 10, false),
    ],
    defaults: ["0", "10", "100", "5", "200"],
  },
  ramp: {
    fields: [start, duration, field("from", 10, false), field("to", 10, false)],
    defaults: ["0", "1000", "0", "100"],
  },
  sine: {
    fields: [
      start,
      duration,
      field("amplitude", 10, false),
      field("frequency", 1, false),
      field("phase", 15, false),
    ],
    defaults: ["0", "1000", "50", "5", "0"],
  },
  noise: {
    fields: [start, duration, field("standard deviation", 10, false), field("seed", 1, true)],
    defaults: ["0", "1000", "20", "1"],
  },
};

export interface Segment {
  kind: SegmentKind;
  values: string[]; // as typed, one a field of its kind
}

export const protocolHeader = "rsneuron-protocol,1";

export function defaultSegment(kind: SegmentKind): Segment {
  return { kind, values: [...kindFields[kind].defaults] };
}

// The protocol file's text: the header, then one record a line, segment i on line i + 2.
export function protocolText(segments: Segment[]): string {
  return (
    [
      protocolHeader,
      ...segments.map((s) => [s.kind, ...s.values.map((v) => v.trim())].join(",")),
    ].join("\n") + "\n"
  );
}

export function segmentLine(index: number): number {
  return index + 2;
}

// A protocol file's records as segments, for the panel to show; comments and blank lines are
// left out. Only the records' shape is read here: the core reads the values, and refuses the file
// in its own words before the panel takes it. Null where the shape is not the panel's.
export function segmentsOfText(text: string): Segment[] | null {
  const segments: Segment[] = [];
  let header = false;
  for (const raw of text.split("\n")) {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (line === "" || line.startsWith("#")) continue;
    if (line === protocolHeader) {
      header = true;
      continue;
    }
    const [kind, ...values] = line.split(",");
    if (!header || !(segmentKinds as string[]).includes(kind)) return null;
    if (values.length !== kindFields[kind as SegmentKind].fields.length) return null;
    segments.push({ kind: kind as SegmentKind, values });
  }
  return header ? segments : null;
}

// When the segment's last step is over, in ms from the run's start (NaN for a value not a number).
export function segmentEnd(segment: Segment): number {
  const at = (name: string) =>
    Number(segment.values[kindFields[segment.kind].fields.findIndex((f) => f.name === name)]);
  if (segment.kind === "train") {
    return at("start") + at("period") * at("count");
  }
  return at("start") + at("duration");
}

// A protocol's refusal as the core words it ("line N: reason"): the segment and the field named.
export function placeRefusal(
  reason: string,
  segments: Segment[],
): { segment: number; field: number } | null {
  const match = /^line (\d+): (.*)$/.exec(reason);
  if (match === null) return null;
  const segment = Number(match[1]) - 2;
  if (segment < 0 || segment >= segments.length) return null;
  const fields = kindFields[segments[segment].kind].fields;
  // The field the reason starts with ("standard deviation \"x\" is not a number"), else the
  // first one it names ("a pulse's width must lie between 1 ms and the period").
  const text = match[2];
  let best = fields.findIndex((f) => text.startsWith(`${f.name} `));
  if (best < 0) {
    let earliest = Infinity;
    fields.forEach((f, i) => {
      const at = text.search(new RegExp(`\\b${f.name}\\b`));
      if (at >= 0 && at < earliest) {
        earliest = at;
        best = i;
      }
    });
  }
  return { segment, field: best };
}

// The Protocol panel: segments of current (pulse, train, ramp, sine, noise) added, removed,
// reordered and edited, applied on top of the slider's current. The page writes the protocol
// file's text and the core reads it, so a refused value is the core's reason, shown beside its
// field, and nothing is applied. A small picture shows the applied protocol's current over time.
import { clearedSurface } from "./canvas";
import type { CoreClient, CoreRun } from "../core/client";
import { niceAxis, ticks } from "./chart";
import { messages } from "./messages";
import {
  defaultSegment,
  kindFields,
  placeRefusal,
  protocolHeader,
  protocolText,
  segmentEnd,
  segmentKinds,
  segmentsOfText,
} from "./segments";
import type { Segment, SegmentKind } from "./segments";

const pictureLongest = 20000; // ms of the picture at most
const pictureShortest = 100;

export interface ProtocolHooks {
  client: () => CoreClient;
  run: () => CoreRun;
  announce: (text: string) => void;
  // A protocol applied (its text) or taken away (null).
  applied: (text: string | null) => void;
}

function make<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className = "",
  text = "",
): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  if (className !== "") made.className = className;
  if (text !== "") made.textContent = text;
  return made;
}

export class ProtocolPanel {
  private segments: Segment[] = [];
  private appliedText: string | null = null;
  private readonly list = make("ol", "segments");
  private readonly empty = make("p", "segments-empty", messages.noSegments);
  private readonly state = make("p", "protocol-state", messages.protocolNone);
  private readonly kind = make("select");
  private readonly example = make("select");
  private readonly file = make("input");
  private readonly picture = make("canvas", "protocol-picture");
  private readonly controls: (HTMLButtonElement | HTMLSelectElement | HTMLInputElement)[] = [];
  private pictureCurrent: Float32Array = new Float32Array(0);
  private picturing = 0;

  constructor(
    container: HTMLElement,
    private readonly hooks: ProtocolHooks,
  ) {
    const intro = make("p", "protocol-intro", messages.protocolIntro);
    const sources = make("div", "protocol-row");
    const exampleLabel = make("label");
    exampleLabel.append(make("span", "", messages.exampleLabel), " ", this.example);
    this.example.add(new Option(messages.exampleNone, ""));
    messages.examples.forEach((each, i) => this.example.add(new Option(each.name, String(i))));
    this.example.addEventListener("change", () => this.takeExample());
    const fileLabel = make("label", "protocol-file");
    this.file.type = "file";
    this.file.accept = ".txt,text/plain";
    fileLabel.append(make("span", "", messages.openProtocol), " ", this.file);
    this.file.addEventListener("change", () => void this.openFile());
    sources.append(exampleLabel, fileLabel);

    const adding = make("div", "protocol-row");
    for (const each of segmentKinds) {
      this.kind.add(new Option(messages.segmentKindNames[each], each));
    }
    this.kind.setAttribute("aria-label", messages.addKind);
    const add = this.button(messages.addSegment, () => {
      this.segments.push(defaultSegment(this.kind.value as SegmentKind));
      this.rebuild(this.segments.length - 1);
    });
    adding.append(this.kind, add);

    const applying = make("div", "protocol-row");
    applying.append(
      this.button(messages.applyProtocol, () => void this.apply()),
      this.button(messages.clearProtocol, () => void this.clear()),
    );
    this.picture.setAttribute("role", "img");
    this.picture.setAttribute("aria-label", messages.protocolPicture);
    new ResizeObserver(() => this.drawPicture()).observe(this.picture);
    container.append(
      intro,
      sources,
      this.list,
      this.empty,
      adding,
      applying,
      this.state,
      this.picture,
    );
    this.controls.push(this.kind, this.example, this.file);
    this.setEnabled(false);
    this.rebuild(-1);
  }

  setEnabled(enabled: boolean): void {
    for (const control of this.controls) control.disabled = !enabled;
  }

  // The applied protocol's file text, or null: what a link carries.
  get text(): string | null {
    return this.appliedText;
  }

  private button(text: string, action: () => void, name = ""): HTMLButtonElement {
    const made = make("button", "", text);
    made.type = "button";
    if (name !== "") made.setAttribute("aria-label", name);
    made.addEventListener("click", action);
    this.controls.push(made);
    return made;
  }

  // The list drawn again from the segments; focus goes to segment `focus`'s first field.
  private rebuild(focus: number): void {
    for (const control of this.list.querySelectorAll("button")) {
      this.controls.splice(this.controls.indexOf(control), 1);
    }
    this.list.replaceChildren();
    this.segments.forEach((segment, index) => this.list.append(this.segmentItem(segment, index)));
    this.empty.hidden = this.segments.length > 0;
    this.markEdited();
    if (focus >= 0) {
      this.list.querySelector<HTMLInputElement>(`#segment-${focus}-0`)?.focus();
    }
  }

  private segmentItem(segment: Segment, index: number): HTMLLIElement {
    const item = make("li", "segment");
    const group = make("fieldset");
    group.dataset.kind = segment.kind;
    group.setAttribute("aria-label", messages.segmentGroup(index, segment.kind));
    group.append(make("legend", "", messages.segmentHeading(index, segment.kind)));
    const refusal = make("p", "refusal");
    refusal.id = `segment-${index}-refusal`;
    const fields = make("div", "segment-fields");
    kindFields[segment.kind].fields.forEach((field, f) => {
      const info = messages.segmentFields[field.name];
      const box = make("div", "parameter");
      const input = make("input");
      input.id = `segment-${index}-${f}`;
      input.type = "text";
      input.inputMode = field.whole ? "numeric" : "decimal";
      input.spellcheck = false;
      input.autocomplete = "off";
      input.value = segment.values[f];
      input.title = info.help;
      input.setAttribute("aria-describedby", refusal.id);
      input.dataset.field = field.name;
      const label = make("label", "", messages.segmentFieldLabel(info.label, info.unit));
      label.htmlFor = input.id;
      label.title = info.help;
      input.addEventListener("input", () => {
        segment.values[f] = input.value;
        this.markEdited();
      });
      // The arrow keys step the value by the table's step, as a spin box does.
      input.addEventListener("keydown", (event) => {
        if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
        const value = Number(input.value);
        if (input.value.trim() === "" || !Number.isFinite(value)) return;
        event.preventDefault();
        const next = value + (event.key === "ArrowUp" ? field.step : -field.step);
        input.value = String(
          field.whole ? Math.max(0, Math.round(next)) : Math.round(next * 1e6) / 1e6,
        );
        segment.values[f] = input.value;
        this.markEdited();
      });
      box.append(label, input);
      fields.append(box);
    });
    const moves = make("div", "segment-buttons");
    const up = this.button(
      messages.moveUp,
      () => this.move(index, -1),
      messages.moveUpName(messages.moveUp, index),
    );
    const down = this.button(
      messages.moveDown,
      () => this.move(index, 1),
      messages.moveDownName(messages.moveDown, index),
    );
    up.disabled = index === 0;
    down.disabled = index === this.segments.length - 1;
    moves.append(
      up,
      down,
      this.button(
        messages.removeSegment,
        () => {
          this.segments.splice(index, 1);
          this.rebuild(Math.min(index, this.segments.length - 1));
        },
        messages.removeName(messages.removeSegment, index),
      ),
    );
    group.append(fields, refusal, moves);
    item.append(group);
    return item;
  }

  private move(index: number, by: number): void {
    const to = index + by;
    const [moved] = this.segments.splice(index, 1);
    this.segments.splice(to, 0, moved);
    this.rebuild(-1);
    this.list
      .querySelector<HTMLButtonElement>(
        `li:nth-child(${to + 1}) button:nth-child(${by < 0 ? 1 : 2})`,
      )
      ?.focus();
  }

  private draftText(): string {
    return protocolText(this.segments);
  }

  private markEdited(): void {
    if (this.appliedText !== null && this.draftText() !== this.appliedText) {
      this.state.textContent = messages.protocolEdited;
    } else if (this.appliedText !== null) {
      this.state.textContent = messages.protocolApplied(this.segments.length);
    }
  }

  private clearRefusals(): void {
    for (const input of this.list.querySelectorAll("input")) input.removeAttribute("aria-invalid");
    for (const refusal of this.list.querySelectorAll(".refusal")) refusal.textContent = "";
  }

  // The list's protocol to the run; refused by the core, its reason goes beside the field it
  // names and nothing changes.
  async apply(): Promise<void> {
    const text = this.draftText();
    this.clearRefusals();
    try {
      await this.hooks.run().setProtocolText(text);
    } catch (error) {
      const reason = error instanceof Error ? error.message : String(error);
      const place = placeRefusal(reason, this.segments);
      if (place !== null) {
        const refusal = this.list.querySelector(`#segment-${place.segment}-refusal`);
        if (refusal !== null) refusal.textContent = reason;
        const input = this.list.querySelector<HTMLInputElement>(
          `#segment-${place.segment}-${Math.max(0, place.field)}`,
        );
        input?.setAttribute("aria-invalid", "true");
      }
      this.say(messages.protocolRefused(reason));
      return;
    }
    this.taken(this.segments.length === 0 ? null : text);
  }

  async clear(): Promise<void> {
    await this.hooks.run().setProtocolText(`${protocolHeader}\n`);
    this.clearRefusals();
    this.taken(null);
  }

  // A protocol file's text (from a link) applied whole, or refused with the core's reason and
  // nothing changed.
  async applyText(text: string): Promise<void> {
    const segments = segmentsOfText(text);
    if (segments === null) {
      throw new Error(messages.linkProtocolNotPanel);
    }
    await this.hooks.run().setProtocolText(text);
    this.segments = segments;
    this.rebuild(-1);
    this.taken(segments.length === 0 ? null : protocolText(segments));
  }

  // What the panel has done, shown under it and said in the page's live region.
  private say(text: string): void {
    this.state.textContent = text;
    this.hooks.announce(text);
  }

  private taken(text: string | null): void {
    this.appliedText = text;
    this.say(
      text === null ? messages.protocolNone : messages.protocolApplied(this.segments.length),
    );
    this.hooks.applied(text);
    void this.makePicture(text);
  }

  private takeExample(): void {
    const chosen = messages.examples[Number(this.example.value)];
    if (this.example.value === "" || chosen === undefined) return;
    this.segments = segmentsOfText(chosen.text) ?? [];
    // The focus stays on the list of examples, which the arrow keys go through.
    this.rebuild(-1);
    this.say(messages.protocolOpened(chosen.name));
  }

  // A file is read by the core first (a throwaway run), so that a refused file is named in the
  // core's words and the list stays as it was.
  private async openFile(): Promise<void> {
    const chosen = this.file.files?.[0];
    if (chosen === undefined) return;
    const text = await chosen.text();
    this.file.value = "";
    try {
      const trial = await this.hooks.client().createRun({ protocolText: text });
      await trial.dispose();
    } catch (error) {
      this.say(
        messages.protocolFileRefused(
          chosen.name,
          error instanceof Error ? error.message : String(error),
        ),
      );
      return;
    }
    const segments = segmentsOfText(text);
    if (segments === null) {
      this.say(messages.protocolFileNotPanel(chosen.name));
      return;
    }
    this.segments = segments;
    this.rebuild(0);
    this.say(messages.protocolOpened(chosen.name));
  }

  // The protocol's own current at each step, as the core works it out: a throwaway run at 0 pA.
  private async makePicture(text: string | null): Promise<void> {
    const request = ++this.picturing;
    if (text === null) {
      this.pictureCurrent = new Float32Array(0);
      this.drawPicture();
      return;
    }
    let end = pictureShortest;
    for (const segment of this.segments) {
      const segmentEnds = segmentEnd(segment);
      if (Number.isFinite(segmentEnds)) end = Math.max(end, segmentEnds);
    }
    const steps = Math.min(pictureLongest, Math.ceil(end * 1.1));
    const trial = await this.hooks.client().createRun({ current: 0, protocolText: text });
    try {
      const samples = await trial.advance(steps);
      if (request === this.picturing) {
        this.pictureCurrent = samples.current;
        this.drawPicture();
      }
    } finally {
      await trial.dispose();
    }
  }

  private drawPicture(): void {
    const canvas = this.picture;
    const surface = clearedSurface(canvas);
    if (surface === null) return;
    const { context, width, height } = surface;
    const values = this.pictureCurrent;
    if (values.length === 0) return;
    const left = 52;
    const right = 10;
    const top = 16;
    const bottom = 22;
    const plotWidth = Math.max(1, width - left - right);
    const plotHeight = Math.max(1, height - top - bottom);
    let low = 0;
    let high = 0;
    for (const value of values) {
      low = Math.min(low, value);
      high = Math.max(high, value);
    }
    const axis = niceAxis({ low, high }, 10);
    const x = (step: number) => left + (step / values.length) * plotWidth;
    const y = (value: number) =>
      top + plotHeight - ((value - axis.low) / (axis.high - axis.low)) * plotHeight;
    context.font = `11px ${getComputedStyle(canvas).fontFamily}`;
    context.fillStyle = "#222222";
    context.strokeStyle = "#dddddd";
    context.textAlign = "right";
    context.textBaseline = "middle";
    for (const tick of ticks(axis, 3)) {
      context.beginPath();
      context.moveTo(left, Math.round(y(tick)) + 0.5);
      context.lineTo(left + plotWidth, Math.round(y(tick)) + 0.5);
      context.stroke();
      context.fillText(messages.tickNumber(tick), left - 4, y(tick));
    }
    context.textAlign = "center";
    context.textBaseline = "top";
    for (const tick of ticks(
      { low: 0, high: values.length },
      Math.max(2, Math.floor(plotWidth / 70)),
    )) {
      context.fillText(messages.tickNumber(tick), x(tick), top + plotHeight + 3);
    }
    context.textAlign = "left";
    context.textBaseline = "bottom";
    context.fillText(messages.protocolPictureCurrent, 4, top - 2);
    context.textAlign = "right";
    context.fillText(messages.protocolPictureTime, width - 4, top - 2);
    context.strokeStyle = "#000000";
    context.strokeRect(left + 0.5, top + 0.5, plotWidth - 1, plotHeight - 1);
    context.strokeStyle = "#dd0000";
    context.lineWidth = 1.5;
    context.beginPath();
    // Step n uses the current from n - 1 ms to n ms: a staircase.
    context.moveTo(x(0), y(values[0]));
    for (let i = 0; i < values.length; ++i) {
      context.lineTo(x(i), y(values[i]));
      context.lineTo(x(i + 1), y(values[i]));
    }
    context.stroke();
    context.lineWidth = 1;
  }
}

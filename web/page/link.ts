import { messages } from "./messages";

// The set-up in the address's fragment: the cell class, the parameters set apart from its
// preset, the slider's position and the chart's span, as JSON compressed with the browser's
// CompressionStream ("deflate-raw") and written in base64url, after "#setup=". Version 2 adds the
// applied protocol (its file's text, "" for none) and the views open; version 3 adds a lesson and
// its page (a built-in lesson by its file's name, any other by its whole text) or a whole kept
// run (its run file's text), and names no other part. Links of versions 1 and 2 read as before.

// A lesson page a link opens: page from 1.
export type LinkLesson =
  | { builtin: string; page: number }
  | { name: string; text: string; page: number };

export interface SetUp {
  cell: string;
  params: Record<string, string>;
  position: number;
  span: number;
  protocol: string;
  views: string[];
  lesson?: LinkLesson;
  run?: string; // a run file's text, played when the link is opened
}

const prefix = "#setup=";
const version = 3;
const versionsRead = [1, 2, 3];
const parts = ["version", "cell", "params", "position", "span", "protocol", "views", "lesson", "run"];

async function through(bytes: Uint8Array<ArrayBuffer>, stream: CompressionStream | DecompressionStream): Promise<Uint8Array<ArrayBuffer>> {
  const written = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(written).arrayBuffer());
}

function toBase64Url(bytes: Uint8Array): string {
  let text = "";
  for (const byte of bytes) {
    text += String.fromCharCode(byte);
  }
  return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text: string): Uint8Array<ArrayBuffer> {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) {
    throw new Error(messages.linkBadCharacters);
  }
  const padded = text.replace(/-/g, "+").replace(/_/g, "/") + "=".repeat((4 - (text.length % 4)) % 4);
  return Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
}

export async function encodeSetUp(setUp: SetUp): Promise<string> {
  const json = JSON.stringify({ version, ...setUp });
  return prefix + toBase64Url(await through(new TextEncoder().encode(json), new CompressionStream("deflate-raw")));
}

export function hasSetUp(hash: string): boolean {
  return hash.startsWith(prefix);
}

// The set-up a fragment holds, or an error that says what is wrong with it. Only its form is
// checked here: which classes, parameters and values exist is the page's and the core's to say.
export async function decodeSetUp(hash: string): Promise<SetUp> {
  const bytes = fromBase64Url(hash.slice(prefix.length));
  let json: string;
  try {
    json = new TextDecoder("utf-8", { fatal: true }).decode(await through(bytes, new DecompressionStream("deflate-raw")));
  } catch {
    throw new Error(messages.linkNotPacked);
  }
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    throw new Error(messages.linkNoSetUp);
  }
  if (typeof value !== "object" || value === null) {
    throw new Error(messages.linkNoSetUp);
  }
  const record = value as Record<string, unknown>;
  if (typeof record.version !== "number" || !versionsRead.includes(record.version)) {
    throw new Error(messages.linkOtherVersion);
  }
  if (record.version >= 3) {
    const unknown = Object.keys(record).find((key) => !parts.includes(key));
    if (unknown !== undefined) {
      throw new Error(messages.linkUnknownPart(unknown));
    }
  }
  const { cell, params, position, span } = record;
  if (typeof cell !== "string" || typeof position !== "number" || typeof span !== "number") {
    throw new Error(messages.linkPartMissing);
  }
  if (typeof params !== "object" || params === null || Array.isArray(params)) {
    throw new Error(messages.linkParametersNotValues);
  }
  const values: Record<string, string> = {};
  for (const [name, text] of Object.entries(params)) {
    if (typeof text !== "string") {
      throw new Error(messages.linkNotAValue(name));
    }
    values[name] = text;
  }
  let protocol = "";
  let views: string[] = [];
  if (record.version >= 2) {
    if (typeof record.protocol !== "string" || !Array.isArray(record.views)) {
      throw new Error(messages.linkPartMissing);
    }
    if (!record.views.every((view): view is string => typeof view === "string")) {
      throw new Error(messages.linkViewsNotNames);
    }
    protocol = record.protocol;
    views = record.views;
  }
  const setUp: SetUp = { cell, params: values, position, span, protocol, views };
  if (record.version >= 3) {
    if (record.lesson !== undefined) {
      setUp.lesson = readLesson(record.lesson);
    }
    if (record.run !== undefined) {
      if (typeof record.run !== "string" || record.run === "" || setUp.lesson !== undefined) {
        throw new Error(messages.linkPartNotValid("run"));
      }
      setUp.run = record.run;
    }
  }
  return setUp;
}

function readLesson(value: unknown): LinkLesson {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error(messages.linkPartNotValid("lesson"));
  }
  const lesson = value as Record<string, unknown>;
  const keys = Object.keys(lesson).sort().join();
  const { page, builtin, name, text } = lesson;
  if (typeof page !== "number" || !Number.isInteger(page) || page < 1) {
    throw new Error(messages.linkPartNotValid("lesson"));
  }
  if (keys === "builtin,page" && typeof builtin === "string") {
    return { builtin, page };
  }
  if (keys === "name,page,text" && typeof name === "string" && typeof text === "string") {
    return { name, text, page };
  }
  throw new Error(messages.linkPartNotValid("lesson"));
}

// The core's Web Worker: loads the WebAssembly module (its .wasm from beside this script) and
// answers the client's requests one at a time, transferring the typed arrays it answers with.
import createRsneuronCore from "rsneuron-core-wasm";
import type { CoreModule, WasmRun } from "rsneuron-core-wasm";
import type {
  CoreMethods,
  MethodName,
  NeuronDescription,
  Request,
  Response,
  RunOptions,
  SimulatorResult,
} from "./types";

// What the simulator writes while it runs; null between runs (the run API prints nothing).
let capture: { out: number[]; err: number[] } | null = null;

const ready: Promise<CoreModule> = createRsneuronCore({
  stdout: (byte) => capture?.out.push(byte & 0xff),
  stderr: (byte) => capture?.err.push(byte & 0xff),
});

const runs = new Map<number, WasmRun>();
let nextRunId = 1;
let nextFolder = 1;

// An answer of the module, or its refusal thrown as an error.
function accepted<T extends object>(answer: T | { error: string }): T {
  if ("error" in answer) {
    throw new Error(answer.error);
  }
  return answer;
}

function refuseIf(reason: string): null {
  if (reason !== "") {
    throw new Error(reason);
  }
  return null;
}

function runOf(id: number): WasmRun {
  const run = runs.get(id);
  if (run === undefined) {
    throw new Error(`no run ${id}`);
  }
  return run;
}

function createRun(core: CoreModule, options: RunOptions): number {
  const run = new core.Run();
  try {
    if (options.runFileText !== undefined) {
      refuseIf(run.loadRunFile(options.runFileText));
    } else {
      refuseIf(run.setNeuron(options.neuron));
      if (options.start !== undefined) {
        run.placeState(options.start.v, options.start.u);
      } else {
        run.placeAtRest();
      }
      if (options.protocolText !== undefined) {
        refuseIf(run.setProtocolText(options.protocolText));
      }
      run.setCurrent(options.current ?? 0);
    }
  } catch (error) {
    run.delete();
    throw error;
  }
  const id = nextRunId++;
  runs.set(id, run);
  return id;
}

// Every file under `folder`, by its path inside it.
function filesUnder(core: CoreModule, folder: string, prefix = ""): Map<string, Uint8Array> {
  const files = new Map<string, Uint8Array>();
  for (const name of core.FS.readdir(folder)) {
    if (name === "." || name === "..") {
      continue;
    }
    const path = `${folder}/${name}`;
    if (core.FS.isDir(core.FS.stat(path).mode)) {
      for (const [inner, data] of filesUnder(core, path, `${prefix}${name}/`)) {
        files.set(inner, data);
      }
    } else {
      files.set(prefix + name, core.FS.readFile(path));
    }
  }
  return files;
}

function removeTree(core: CoreModule, folder: string): void {
  for (const name of core.FS.readdir(folder)) {
    if (name === "." || name === "..") {
      continue;
    }
    const path = `${folder}/${name}`;
    if (core.FS.isDir(core.FS.stat(path).mode)) {
      removeTree(core, path);
    } else {
      core.FS.unlink(path);
    }
  }
  core.FS.rmdir(folder);
}

function sameBytes(x: Uint8Array, y: Uint8Array): boolean {
  return x.length === y.length && x.every((byte, i) => byte === y[i]);
}

// rsneuron-sim in a fresh folder of the in-memory file system holding `files`; the files it
// wrote or changed come back with its output.
function runSimulator(
  core: CoreModule,
  args: string[],
  files: Record<string, Uint8Array | string>,
): SimulatorResult {
  const folder = `/simulator-${nextFolder++}`;
  core.FS.mkdir(folder);
  const given = new Map<string, Uint8Array>();
  for (const [name, data] of Object.entries(files)) {
    const parts = name.split("/");
    for (let i = 1; i < parts.length; ++i) {
      const parent = `${folder}/${parts.slice(0, i).join("/")}`;
      try {
        core.FS.mkdir(parent);
      } catch {
        // there already
      }
    }
    const bytes = typeof data === "string" ? new TextEncoder().encode(data) : data;
    core.FS.writeFile(`${folder}/${name}`, bytes);
    given.set(name, bytes);
  }
  capture = { out: [], err: [] };
  let exitCode: number;
  try {
    core.FS.chdir(folder);
    exitCode = core.runSimulator(args);
  } finally {
    core.FS.chdir("/");
  }
  const { out, err } = capture;
  capture = null;
  const written: Record<string, Uint8Array> = {};
  for (const [name, data] of filesUnder(core, folder)) {
    const before = given.get(name);
    if (before === undefined || !sameBytes(before, data)) {
      written[name] = data.slice();
    }
  }
  removeTree(core, folder);
  return { stdout: Uint8Array.from(out), stderr: Uint8Array.from(err), exitCode, files: written };
}

type Handler<M extends MethodName> = (
  core: CoreModule,
  ...args: Parameters<CoreMethods[M]>
) => ReturnType<CoreMethods[M]>;

const handlers: { [M in MethodName]: Handler<M> } = {
  createRun: (core, options) => createRun(core, options),
  disposeRun: (_core, id) => {
    runOf(id).delete();
    runs.delete(id);
    return null;
  },
  advance: (_core, id, steps) => runOf(id).advance(steps),
  setCurrent: (_core, id, current) => {
    runOf(id).setCurrent(current);
    return null;
  },
  setNeuron: (_core, id, neuron: NeuronDescription) => refuseIf(runOf(id).setNeuron(neuron)),
  setProtocolText: (_core, id, text) => refuseIf(runOf(id).setProtocolText(text)),
  placeState: (_core, id, v, u) => {
    runOf(id).placeState(v, u);
    return null;
  },
  setLessonPage: (_core, id, title, page) => {
    runOf(id).setLessonPage(title, page);
    return null;
  },
  clearLessonPage: (_core, id) => {
    runOf(id).clearLessonPage();
    return null;
  },
  stop: (_core, id) => {
    runOf(id).stop();
    return null;
  },
  runState: (_core, id) => runOf(id).state(),
  runFileText: (_core, id) => accepted(runOf(id).runFile()).text,
  brianScript: (_core, id) => accepted(runOf(id).brianScript()).text,
  checkLesson: (_core, id, lessonText, page) => accepted(runOf(id).checkLesson(lessonText, page)),
  fiSweep: (core, neuron, steps, share, shares) =>
    accepted(core.fiSweep(neuron, steps, share, shares)),
  bifurcation: (core, neuron, withSpiking, share, shares) =>
    accepted(core.bifurcation(neuron, withSpiking, share, shares)),
  sliderSweeps: (core, neuron, share, shares) => accepted(core.sliderSweeps(neuron, share, shares)),
  phasePlane: (core, request) =>
    accepted(
      core.phasePlane(
        request.neuron,
        request.current,
        request.range,
        request.samples ?? 200,
        request.columns ?? 20,
        request.rows ?? 15,
      ),
    ),
  readLesson: (core, text) => accepted(core.readLesson(text)),
  runSimulator: (core, args, files) => runSimulator(core, args, files),
};

// The buffers of every typed array in an answer, to be moved rather than copied.
function transferables(value: unknown, found: ArrayBuffer[] = []): ArrayBuffer[] {
  if (ArrayBuffer.isView(value)) {
    if (value.buffer instanceof ArrayBuffer && !found.includes(value.buffer)) {
      found.push(value.buffer);
    }
  } else if (Array.isArray(value)) {
    for (const item of value) {
      transferables(item, found);
    }
  } else if (typeof value === "object" && value !== null) {
    for (const item of Object.values(value)) {
      transferables(item, found);
    }
  }
  return found;
}

function answer<M extends MethodName>(core: CoreModule, request: Request<M>): unknown {
  const handler = handlers[request.method] as Handler<M> | undefined;
  if (handler === undefined) {
    throw new Error(`no method ${String(request.method)}`);
  }
  return handler(core, ...request.args);
}

// Requests are answered in order: each waits for the module, then runs to its end.
self.onmessage = async (event: MessageEvent<Request>) => {
  const request = event.data;
  let response: Response;
  let transfer: ArrayBuffer[] = [];
  try {
    const result = answer(await ready, request);
    response = { id: request.id, ok: true, result };
    transfer = transferables(result);
  } catch (error) {
    response = {
      id: request.id,
      ok: false,
      error: error instanceof Error ? error.message : String(error),
    };
  }
  (self as unknown as Worker).postMessage(response, transfer);
};

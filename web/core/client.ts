// The page's side of the core: a worker running the WebAssembly module, and a Promise for each
// of its functions. Typed arrays come back transferred, not copied.
import type {
  Bifurcation,
  CoreMethods,
  FiSweep,
  Lesson,
  LessonCheck,
  MethodName,
  NeuronDescription,
  PhasePlane,
  PhasePlaneRequest,
  Request,
  Response,
  RunOptions,
  RunState,
  Samples,
  SimulatorResult,
  SliderSweeps,
} from "./types";

export type * from "./types";

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
}

// Which part of a sweep a worker runs: the groups of `sweepGroup` positions whose number is
// `share` modulo `shares`. The other positions of its answer are left unrun.
export interface SweepShare {
  share: number;
  shares: number;
}
export const wholeSweep: SweepShare = { share: 0, shares: 1 };
export const sweepGroup = 8; // positions stepped side by side: the core's unit of a share

// The share that runs position index `index` (from 0) of a sweep dealt out in `shares`.
export function shareOf(index: number, shares: number): number {
  return Math.floor(index / sweepGroup) % shares;
}

// The answers of every share put together: each position from the share that ran it (a share's
// answer leaves the other positions unrun).
function joinFi(parts: FiSweep[]): FiSweep {
  const shares = parts.length;
  const whole = parts[0];
  if (whole === undefined) {
    throw new Error("no worker to sweep on");
  }
  for (let i = 0; i < whole.position.length; ++i) {
    const part = parts[shareOf(i, shares)] ?? whole;
    for (const key of Object.keys(whole) as (keyof FiSweep)[]) {
      whole[key][i] = part[key][i] ?? 0;
    }
  }
  return whole;
}

function joinSpiking(parts: Bifurcation[]): Bifurcation {
  const shares = parts.length;
  const whole = parts[0];
  if (whole === undefined) {
    throw new Error("no worker to sweep on");
  }
  whole.spiking = whole.spiking.map(
    (sample, i) => parts[shareOf(i, shares)]?.spiking[i] ?? sample,
  );
  return whole;
}

// The f-I sweep run on every one of `clients` at once, each with its own share, put together:
// the same numbers as one worker's, in about 1/n of the time on n free cores. Workers share no
// memory, so this needs no cross-origin isolation.
export async function fiSweepOnEvery(
  clients: CoreClient[],
  neuron: NeuronDescription = {},
  steps = 3000,
): Promise<FiSweep> {
  const shares = clients.length;
  return joinFi(
    await Promise.all(
      clients.map((client, share) => client.fiSweep(neuron, steps, { share, shares })),
    ),
  );
}

// The bifurcation diagram with the spiking regime run on every one of `clients` at once.
export async function bifurcationOnEvery(
  clients: CoreClient[],
  neuron: NeuronDescription = {},
): Promise<Bifurcation> {
  const shares = clients.length;
  return joinSpiking(
    await Promise.all(
      clients.map((client, share) => client.bifurcation(neuron, true, { share, shares })),
    ),
  );
}

// The f-I sweep and the bifurcation diagram from one pass, run on every one of `clients` at
// once: what fiSweepOnEvery (3000 steps) and bifurcationOnEvery give, for the runs of one.
export async function sliderSweepsOnEvery(
  clients: CoreClient[],
  neuron: NeuronDescription = {},
): Promise<SliderSweeps> {
  const shares = clients.length;
  const parts = await Promise.all(
    clients.map((client, share) => client.sliderSweeps(neuron, { share, shares })),
  );
  return {
    fi: joinFi(parts.map((part) => part.fi)),
    bifurcation: joinSpiking(parts.map((part) => part.bifurcation)),
  };
}

// One worker with the core. Requests are answered in the order they are made.
export class CoreClient {
  private readonly worker: Worker;
  private readonly pending = new Map<number, Pending>();
  private nextId = 1;

  // workerUrl: where rsneuron-core-worker.js is; by default beside this script.
  constructor(workerUrl: string | URL = new URL("./rsneuron-core-worker.js", import.meta.url)) {
    this.worker = new Worker(workerUrl, { type: "module" });
    this.worker.onmessage = (event: MessageEvent<Response>) => this.settle(event.data);
    this.worker.onerror = (event: ErrorEvent) => {
      const error = new Error(`the core's worker failed: ${event.message}`);
      for (const waiting of this.pending.values()) {
        waiting.reject(error);
      }
      this.pending.clear();
    };
  }

  private settle(response: Response): void {
    const waiting = this.pending.get(response.id);
    if (waiting === undefined) {
      return;
    }
    this.pending.delete(response.id);
    if (response.ok) {
      waiting.resolve(response.result);
    } else {
      waiting.reject(new Error(response.error));
    }
  }

  // Sends one request; its typed arrays (the simulator's files) are transferred.
  call<M extends MethodName>(
    method: M,
    args: Parameters<CoreMethods[M]>,
    transfer: Transferable[] = [],
  ): Promise<ReturnType<CoreMethods[M]>> {
    const id = this.nextId++;
    const request: Request<M> = { id, method, args };
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      this.worker.postMessage(request, transfer);
    });
  }

  // A new run: a neuron at a holding current (with a protocol's text), or a run file's run.
  async createRun(options: RunOptions = {}): Promise<CoreRun> {
    return new CoreRun(this, await this.call("createRun", [options]));
  }

  // The f-I sweep over the slider range of the neuron's class, each position from rest; of one
  // share of the positions when asked (see sweepOnEvery, which puts shares together).
  fiSweep(neuron: NeuronDescription = {}, steps = 3000, share = wholeSweep): Promise<FiSweep> {
    return this.call("fiSweep", [neuron, steps, share.share, share.shares]);
  }

  // The bifurcation diagram; the spiking regime at every slider position when asked, of one
  // share of the positions when asked.
  bifurcation(
    neuron: NeuronDescription = {},
    withSpiking = true,
    share = wholeSweep,
  ): Promise<Bifurcation> {
    return this.call("bifurcation", [neuron, withSpiking, share.share, share.shares]);
  }

  // The f-I sweep over 3000 steps and the bifurcation diagram with its spiking regime from one
  // pass of the runs both make, of one share of the positions when asked.
  sliderSweeps(neuron: NeuronDescription = {}, share = wholeSweep): Promise<SliderSweeps> {
    return this.call("sliderSweeps", [neuron, share.share, share.shares]);
  }

  // Nullclines, equilibria and their kind, the direction field over a rectangle.
  phasePlane(request: PhasePlaneRequest): Promise<PhasePlane> {
    return this.call("phasePlane", [request]);
  }

  readLesson(text: string): Promise<Lesson> {
    return this.call("readLesson", [text]);
  }

  // rsneuron-sim with these arguments over an in-memory folder holding `files`.
  runSimulator(
    args: string[],
    files: Record<string, Uint8Array | string> = {},
  ): Promise<SimulatorResult> {
    return this.call("runSimulator", [args, files]);
  }

  // Ends the worker; every pending request is refused.
  terminate(): void {
    this.worker.terminate();
    for (const waiting of this.pending.values()) {
      waiting.reject(new Error("the core's worker was ended"));
    }
    this.pending.clear();
  }
}

// One run in the worker, driven as the window drives its run.
export class CoreRun {
  constructor(
    private readonly client: CoreClient,
    readonly id: number,
  ) {}

  // Up to `steps` steps: v, u and each step's current, and the steps that reset the neuron.
  advance(steps: number): Promise<Samples> {
    return this.client.call("advance", [this.id, steps]);
  }
  setCurrent(current: number): Promise<null> {
    return this.client.call("setCurrent", [this.id, current]);
  }
  setNeuron(neuron: NeuronDescription): Promise<null> {
    return this.client.call("setNeuron", [this.id, neuron]);
  }
  setProtocolText(text: string): Promise<null> {
    return this.client.call("setProtocolText", [this.id, text]);
  }
  placeState(v: number, u: number): Promise<null> {
    return this.client.call("placeState", [this.id, v, u]);
  }
  // The lesson page the run is kept on: its run file carries it.
  setLessonPage(title: string, page: number): Promise<null> {
    return this.client.call("setLessonPage", [this.id, title, page]);
  }
  // No lesson page shown any more: the runs kept from now carry none.
  clearLessonPage(): Promise<null> {
    return this.client.call("clearLessonPage", [this.id]);
  }
  stop(): Promise<null> {
    return this.client.call("stop", [this.id]);
  }
  state(): Promise<RunState> {
    return this.client.call("runState", [this.id]);
  }
  runFileText(): Promise<string> {
    return this.client.call("runFileText", [this.id]);
  }
  brianScript(): Promise<string> {
    return this.client.call("brianScript", [this.id]);
  }
  // A lesson page's tasks (page from 1) judged on the run so far.
  checkLesson(lessonText: string, page: number): Promise<LessonCheck> {
    return this.client.call("checkLesson", [this.id, lessonText, page]);
  }
  dispose(): Promise<null> {
    return this.client.call("disposeRun", [this.id]);
  }
}

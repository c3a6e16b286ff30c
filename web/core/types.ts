// What the core's worker is asked and answers: shared by the worker and its client.

// A neuron as the simulator's --cell and --param name it: a class key ("rs", "ib", "ch", "lts",
// "fs", "tc", "rtn") and parameters by name. A number is taken as the nearest 32-bit float; a
// text is read as the simulator reads it ("inf" for u_max).
export interface NeuronDescription {
  cell?: string;
  params?: Record<string, number | string>;
}

// How a run starts: a neuron with a holding current (and a protocol file's text added on top)
// from the neuron's rest (vr, 0) or from `start`, or the run of a run file's text, played from
// its start.
export interface RunOptions {
  neuron?: NeuronDescription;
  current?: number;
  start?: { v: number; u: number };
  protocolText?: string;
  runFileText?: string;
}

// The steps an advance took: the state after each step, the current each step used, and the
// steps (from 1 since the run's start) that reset the neuron.
export interface Samples {
  v: Float32Array;
  u: Float32Array;
  current: Float32Array;
  resetSteps: Float64Array;
  steps: number; // the run's steps so far
  playedToEnd: boolean; // a run file's run has had its last step, and the run stopped
  fault?: string; // a floating-point fault stopped the run at this step
}

export interface RunState {
  v: number;
  u: number;
  current: number;
  steps: number;
  running: boolean;
  cell: string;
  title: string;
}

export interface FiSweep {
  position: Int32Array;
  current: Float32Array;
  resets: Float64Array;
  firstReset: Float64Array; // 0 where the run did not spike
  secondReset: Float64Array;
  previousReset: Float64Array;
  lastReset: Float64Array;
  initialRateHz: Float64Array;
  adaptedRateHz: Float64Array;
  faulted: Uint8Array;
}

export interface BranchPiece {
  kind: string; // "stable node", "saddle", ...
  v: Float64Array;
  current: Float64Array;
}

export interface BifurcationPoint {
  kind: string; // "saddle-node", "Andronov-Hopf"
  v: number;
  current: number;
}

export interface SpikingSample {
  position: number;
  current: number;
  vLow: number;
  vHigh: number;
  resetU: Float32Array;
  faulted: boolean;
}

export interface Bifurcation {
  currentLow: number;
  currentHigh: number;
  pieces: BranchPiece[];
  points: BifurcationPoint[];
  restLoss: { kind: string; v: number; current: number; restV: number };
  spiking: SpikingSample[];
  verdict: string; // "integrator", "resonator", "undecided"
  reason: string;
}

// The f-I sweep over 3000 steps and the bifurcation diagram with its spiking regime, from one
// pass of the runs both make: each as its own call gives it.
export interface SliderSweeps {
  fi: FiSweep;
  bifurcation: Bifurcation;
}

export interface PlaneRange {
  vLow: number;
  vHigh: number;
  uLow: number;
  uHigh: number;
}

export interface Equilibrium {
  v: number;
  u: number;
  kind: string;
  stable: boolean;
}

export interface PhasePlane {
  range: PlaneRange;
  v: Float64Array; // the potentials the nullclines are given at
  vNullcline: Float64Array;
  uNullcline: Float64Array;
  equilibria: Equilibrium[];
  fieldV: Float64Array; // the direction field's grid, row by row from the lowest u
  fieldU: Float64Array;
  fieldDv: Float64Array; // change over one step
  fieldDu: Float64Array;
  saddleNodeCurrent: number;
  restLossCurrent: number;
}

export interface PhasePlaneRequest {
  neuron?: NeuronDescription;
  current: number;
  range?: PlaneRange; // the view's default range when left out
  samples?: number; // potentials along each nullcline (default 200)
  columns?: number; // the direction field's grid (default 20 x 15)
  rows?: number;
}

export interface LessonTask {
  text: string;
  measure: string;
}

export interface LessonPage {
  title: string;
  text: string[];
  setup: {
    cell: string;
    edited: boolean;
    params: Record<string, number>;
    current: number | null;
    rangeLow: number | null;
    rangeHigh: number | null;
    protocolText: string;
    views: string[];
    locked: string[];
  };
  tasks: LessonTask[];
  // `correct`: the indices of the right choices; `number`: a numeric question's answer, right
  // within `tolerance` (null for a question of choices).
  question?: {
    text: string;
    choices: string[];
    hint: string;
    correct: number[];
    number: number | null;
    tolerance: number;
  };
}

export interface Lesson {
  title: string;
  pages: LessonPage[];
}

export interface TaskVerdict extends LessonTask {
  met: boolean;
  figure: string;
}

export interface LessonCheck {
  page: number;
  tasks: TaskVerdict[];
  allMet: boolean;
}

// rsneuron-sim's outcome: its output as bytes, its exit code and the files it wrote or changed.
export interface SimulatorResult {
  stdout: Uint8Array;
  stderr: Uint8Array;
  exitCode: number;
  files: Record<string, Uint8Array>;
}

// The worker's methods: their arguments and what they answer.
export interface CoreMethods {
  createRun(options: RunOptions): number; // the run's id
  disposeRun(run: number): null;
  advance(run: number, steps: number): Samples;
  setCurrent(run: number, current: number): null;
  setNeuron(run: number, neuron: NeuronDescription): null;
  setProtocolText(run: number, text: string): null;
  placeState(run: number, v: number, u: number): null;
  setLessonPage(run: number, title: string, page: number): null;
  clearLessonPage(run: number): null;
  stop(run: number): null;
  runState(run: number): RunState;
  runFileText(run: number): string;
  brianScript(run: number): string;
  checkLesson(run: number, lessonText: string, page: number): LessonCheck;
  fiSweep(neuron: NeuronDescription, steps: number, share: number, shares: number): FiSweep;
  bifurcation(
    neuron: NeuronDescription,
    withSpiking: boolean,
    share: number,
    shares: number,
  ): Bifurcation;
  sliderSweeps(neuron: NeuronDescription, share: number, shares: number): SliderSweeps;
  phasePlane(request: PhasePlaneRequest): PhasePlane;
  readLesson(text: string): Lesson;
  runSimulator(args: string[], files: Record<string, Uint8Array | string>): SimulatorResult;
}

export type MethodName = keyof CoreMethods;

export interface Request<M extends MethodName = MethodName> {
  id: number;
  method: M;
  args: Parameters<CoreMethods[M]>;
}

export type Response =
  { id: number; ok: true; result: unknown } | { id: number; ok: false; error: string };

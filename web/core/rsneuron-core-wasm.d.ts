// The Emscripten module built from wasm/ (rsneuron-core-wasm.js): its factory, the embind
// bindings of wasm/core_bindings.cpp and the part of Emscripten's FS the worker uses. The
// import "rsneuron-core-wasm" is this file to TypeScript (tsconfig.json's paths) and the built
// module to esbuild (bundle.mjs's alias).
import type {
  Bifurcation,
  FiSweep,
  Lesson,
  LessonCheck,
  NeuronDescription,
  PhasePlane,
  PlaneRange,
  RunState,
  Samples,
  SliderSweeps,
} from "./types";

// An answer that may instead be a refusal in words.
export type Refusable<T> = T | { error: string };

export interface WasmRun {
  setNeuron(neuron: NeuronDescription | undefined): string; // "" or the refusal
  setProtocolText(text: string): string;
  setCurrent(current: number): void;
  placeState(v: number, u: number): void;
  placeAtRest(): void;
  setLessonPage(title: string, page: number): void;
  clearLessonPage(): void;
  loadRunFile(text: string): string;
  advance(steps: number): Samples;
  stop(): void;
  state(): RunState;
  runFile(): Refusable<{ text: string }>;
  brianScript(): Refusable<{ text: string }>;
  checkLesson(lessonText: string, page: number): Refusable<LessonCheck>;
  delete(): void; // frees the C++ object
}

export interface FsStat {
  mode: number;
}

export interface EmscriptenFS {
  mkdir(path: string): void;
  rmdir(path: string): void;
  unlink(path: string): void;
  chdir(path: string): void;
  readdir(path: string): string[];
  stat(path: string): FsStat;
  isDir(mode: number): boolean;
  writeFile(path: string, data: Uint8Array | string): void;
  readFile(path: string): Uint8Array;
}

export interface CoreModule {
  Run: new () => WasmRun;
  fiSweep(
    neuron: NeuronDescription | undefined,
    steps: number,
    share: number,
    shares: number,
  ): Refusable<FiSweep>;
  bifurcation(
    neuron: NeuronDescription | undefined,
    withSpiking: boolean,
    share: number,
    shares: number,
  ): Refusable<Bifurcation>;
  sliderSweeps(
    neuron: NeuronDescription | undefined,
    share: number,
    shares: number,
  ): Refusable<SliderSweeps>;
  phasePlane(
    neuron: NeuronDescription | undefined,
    current: number,
    range: PlaneRange | undefined,
    samples: number,
    columns: number,
    rows: number,
  ): Refusable<PhasePlane>;
  readLesson(text: string): Refusable<Lesson>;
  runSimulator(args: string[]): number; // the exit code
  FS: EmscriptenFS;
}

export interface ModuleOptions {
  // Each byte the module writes to its stdout or stderr (Emscripten hands them signed).
  stdout: (byte: number) => void;
  stderr: (byte: number) => void;
  locateFile: (path: string, scriptDirectory: string) => string;
}

export default function createRsneuronCore(options?: Partial<ModuleOptions>): Promise<CoreModule>;

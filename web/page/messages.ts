// Every text the page shows, in English; numbers go through Intl.NumberFormat. The page's
// address chooses the language (?lang=): English, or a pseudo-locale made from the English
// catalogue by machine, every text accented and 40 % longer, its numbers written the German way,
// so that a text or number the catalogue does not give stands out and a layout too tight for a
// longer language shows. The pseudo-locale is made from whatever the catalogue holds, so a text
// added to it later takes part too.
import { viewMessages } from "./view-messages";

interface Language {
  tag: string; // the page's lang attribute
  numbers: string; // the locale numbers are formatted in
  pseudo: boolean;
}

const languages: Record<string, Language> = {
  en: { tag: "en", numbers: "en", pseudo: false },
  "x-pseudo": { tag: "en-x-pseudo", numbers: "de", pseudo: true },
};

function chosenLanguage(): Language {
  const asked =
    typeof location === "undefined" ? null : new URLSearchParams(location.search).get("lang");
  return languages[asked ?? "en"] ?? languages.en;
}

export const language = chosenLanguage();
const locale = language.numbers;
const fixed = (digits: number) =>
  new Intl.NumberFormat(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits });
const oneDecimal = fixed(1);
const threeDecimals = fixed(3);
const plain = new Intl.NumberFormat(locale, { maximumFractionDigits: 6 });
const whole = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 });

const english = {
  pageTitle: "rsneuron: one cortical neuron, simulated exactly",
  loading: "Loading the simulator…",
  loadFailed: (reason: string) => `The simulator could not be loaded: ${reason}`,
  neuronTitle: (className: string, edited: boolean) =>
    `${className} Neuron${edited ? " (edited)" : ""}`,
  start: "Start",
  stop: "Stop",
  pause: "Pause",
  resume: "Go on",
  singleStep: "Single step",
  pace: "Pace",
  paceOption: (pace: number) => `${plain.format(pace)}×`,
  span: "Chart span",
  fixedTimeAxis: "Fixed X-Axis",
  spanOption: (ms: number) => (ms >= 1000 ? `${plain.format(ms / 1000)} s` : `${whole.format(ms)} ms`),
  inputCurrent: "Input Current",
  picoampere: (value: number) => `${oneDecimal.format(value)} pA`,
  chartName: "Membrane potential (blue) and input current (red) over time",
  potentialUnit: "mV",
  sharedUnit: "mV, pA",
  currentUnit: "pA",
  timeAxis: "Time (ms)",
  tickNumber: (value: number) => plain.format(value),
  runControls: "Run",
  neuronPanel: "Neuron",
  cellClass: "Cell class",
  // The desktop's names of the cell classes, by the core's key.
  cellNames: {
    rs: "Regular Spiking (RS)",
    ib: "Intrinsically Bursting (IB)",
    ch: "Chattering (CH)",
    lts: "Low-Threshold Spiking (LTS)",
    fs: "Fast Spiking (FS)",
    tc: "Thalamocortical (TC)",
    rtn: "Reticular Thalamic (RTN)",
  } as Record<string, string>,
  // Each parameter's unit and what it does.
  parameters: {
    C: { unit: "pF", description: "Membrane capacitance: how slowly the potential follows its drive" },
    k: { unit: "nS/mV", description: "Gain of the quadratic term: how sharply the spike takes off" },
    vr: { unit: "mV", description: "Resting potential" },
    vt: { unit: "mV", description: "Instantaneous threshold potential" },
    vpeak: { unit: "mV", description: "Spike cut-off: the potential at which the neuron is reset" },
    a: { unit: "1/ms", description: "Rate of the recovery variable u" },
    b: { unit: "nS", description: "Sensitivity of u to the potential" },
    c: { unit: "mV", description: "Reset potential after a spike" },
    d: { unit: "pA", description: "Jump of u at each spike: the adaptation a spike leaves" },
    tau: {
      unit: "ms",
      description: `Euler time step: ${[1, 0.5, 0.25, 0.2].map((ms) => plain.format(ms)).join(", ")} or ${
        plain.format(0.1)
      } ms`,
    },
    vpeak_u: { unit: "mV/pA", description: "Change of the cut-off per pA of u" },
    c_u: { unit: "mV/pA", description: "Change of the reset potential per pA of u" },
    u_max: { unit: "pA", description: "Cap on u after its jump at a spike (inf: no cap)" },
    vb: { unit: "mV", description: "Where the recovery's form changes" },
    b_above: { unit: "nS", description: "Sensitivity of u to the potential above vb" },
  } as Record<string, { unit: string; description: string }>,
  parameterLabel: (name: string, unit: string) => `${name} (${unit})`,
  resetToPreset: "Reset to preset",
  refused: (name: string, reason: string) => `${name} not applied: ${reason}`,
  editedNames: (names: string[]) =>
    names.length === 0 ? "The preset's values." : `Differs from the preset: ${names.join(", ")}.`,
  started: "Running.",
  stopped: "Stopped.",
  paused: "Paused.",
  firingStarted: (current: number) =>
    `The neuron fires, at ${oneDecimal.format(current)} pA.`,
  firingStopped: (current: number) =>
    `The neuron has stopped firing, at ${oneDecimal.format(current)} pA.`,
  fault: (reason: string) => `The run stopped: ${reason}`,
  copyLink: "Copy link",
  linkCopied: "The link to this set-up is copied, and in the address bar.",
  linkInAddress: "The link to this set-up is in the address bar.",
  linkApplied: "The link's set-up is applied.",
  linkLessonApplied: (title: string, page: number) =>
    `The link's lesson “${title}” is open on page ${page}.`,
  linkRunPlaying: "The link's run is playing.",
  linkPartNotValid: (part: string) => `its ${part} is not valid`,
  linkUnknownPart: (part: string) => `it holds "${part}", which is not part of a set-up`,
  linkLessonRefused: (reason: string) => `its lesson is refused: ${reason}`,
  linkRunRefused: (reason: string) => `its run is refused: ${reason}`,
  linkNoSuchPage: (page: number) => `its lesson has no page ${page}`,
  linkRefused: (reason: string) => `This link is damaged and nothing of it was applied: ${reason}.`,
  linkBadCharacters: "it holds characters base64url does not use",
  linkNotPacked: "it does not unpack",
  linkNoSetUp: "it does not hold a set-up",
  linkOtherVersion: "it is of another version",
  linkPartMissing: "a part of the set-up is missing",
  linkParametersNotValues: "its parameters are not a list of values",
  linkNotAValue: (name: string) => `its ${name} is not a value`,
  noSuchClass: (key: string) => `there is no cell class "${key}"`,
  noSuchParameter: (className: string, name: string) => `${className} has no parameter "${name}"`,
  noSuchSpan: "its chart span is not one the page offers",
  noSuchPosition: "its slider position is not one of the slider's",
  fiHeading: "f–I curve",
  fiCompute: "Compute the f–I curve",
  fiCanvas: "The neuron's initial (green) and adapted (black) firing rate over the slider's range, the slider's current as a red line",
  fiNotComputed: "Not computed for this neuron yet.",
  fiComputing: "Computing: 1001 currents, 3 s of run each…",
  fiFailed: (reason: string) => `The f–I curve could not be computed: ${reason}`,
  fiCurrentAxis: "Input current (pA)",
  fiRateAxis: "Rate (Hz)",
  fiInitial: "initial rate",
  fiAdapted: "adapted rate",
  fiSummary: (lowestFiring: number | null, current: number, initial: number, adapted: number) =>
    (lowestFiring === null
      ? "It does not fire at any of the slider's currents within 3 s. "
      : `It fires from ${oneDecimal.format(lowestFiring)} pA within 3 s. `) +
    `At ${oneDecimal.format(current)} pA: initial rate ${oneDecimal.format(initial)} Hz, adapted ${oneDecimal.format(adapted)} Hz.`,
  showValues: "Show the values",
  hideValues: "Hide the values",
  valuesCaption: (rows: number, lastStep: number) =>
    rows === 1
      ? `The run's one step, at ${whole.format(lastStep)} ms`
      : `The newest ${whole.format(rows)} steps of the run, to ${whole.format(lastStep)} ms`,
  valuesNone: "No steps run yet.",
  valuesWhileRunning: "The table is brought up to date when the run is paused or stopped.",
  valuesTimeHeading: "Time (ms)",
  valuesPotentialHeading: "Membrane potential (mV)",
  valuesCurrentHeading: "Input current (pA)",
  valuesTime: (step: number) => whole.format(step),
  valuesPotential: (value: number) => threeDecimals.format(value),
  valuesCurrent: (value: number) => oneDecimal.format(value),
  // The Lesson panel, with the desktop's Lesson window's words.
  lessons: {
    heading: "Lesson",
    builtin: "Built-in lesson",
    open: "Open",
    openFile: "Open a lesson file…",
    close: "Close the lesson",
    tasks: "Tasks",
    pages: "Pages",
    back: "Back",
    next: "Next",
    lastPage: "The last page: the lesson is complete.",
    pageOf: (page: number, count: number, title: string) => `Page ${page} of ${count}: ${title}`,
    answer: "Answer",
    yourNumber: "Your answer, a number",
    typeNumber: "Type a number first.",
    chooseFirst: "Choose an answer first.",
    yourAnswer: (given: string, right: boolean) =>
      `Your answer: ${given}. ${right ? "Right." : "Not quite."}`,
    hint: (hint: string) => `Hint: ${hint}`,
    noFigure: "none",
    task: (met: boolean, task: string, figure: string) =>
      `${met ? "Met" : "Not yet"}: ${task} (measured: ${figure})`,
    taskMet: (tasks: string[]) => `Task met: ${tasks.join("; ")}.`,
    pageMet: "Every task of this page is met.",
    complete: "The lesson is complete.",
    opened: (title: string) => `The lesson “${title}” is open.`,
    closed: "The lesson is closed: its locks, range and protocol are taken away.",
    refused: (name: string, reason: string) =>
      `${name} is not a lesson that can be opened: ${reason}`,
    noPages: "the lesson has no pages",
    noSuchBuiltin: (name: string) => `there is no built-in lesson "${name}"`,
    lockedBy: (title: string, page: number) =>
      `Locked by the lesson “${title}”, page ${page}: ` +
      "go to another page or close the lesson to change it.",
  },
  // The Runs panel: keeping, playing, exporting and checking runs.
  runs: {
    heading: "Runs",
    save: "Save run",
    open: "Open a run file…",
    picture: "Save picture (PNG)",
    csv: "Export data (CSV)",
    brian: "Export to Brian 2",
    copyLink: "Copy link to this run",
    checkLabel: "Check the run against",
    check: "Check",
    openLesson: (title: string) => `${title} (open)`,
    noRun: "There is no run to keep yet: press Start first.",
    refused: (name: string, reason: string) =>
      `${name} is not a run file that can be played: ${reason}`,
    playing: (name: string) => `Playing ${name}.`,
    playedToEnd: "The run has played to its end.",
    saved: (name: string) => `${name} is saved.`,
    notExported: (reason: string) => `The run cannot be exported to Brian 2: ${reason}`,
    failed: (reason: string) => `That did not work: ${reason}`,
    checkAllMet: "Every task of the page is met.",
    checkNotMet: "Not every task of the page is met.",
    checkRefused: "The run cannot be checked against this lesson.",
    dropped: "A run file or a lesson file dropped anywhere on the page opens.",
    notOurs: (name: string) => `${name} is neither a run file nor a lesson file.`,
    linkCopied: "The link to this run is copied, and in the address bar.",
    linkInAddress: "The link to this run is in the address bar.",
  },
  status: (steps: number, potential: number) =>
    `${whole.format(steps)} ms, membrane potential ${oneDecimal.format(potential)} mV`,
  ...viewMessages(locale),
};

// The pseudo-locale's letters: each ASCII letter as an accented one of the same shape.
const accented: Record<string, string> = Object.fromEntries(
  [..."abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"].map((letter, i) => [
    letter,
    [..."áƀçđéƒĝĥíĵķĺɱñóþʠŕšţúṽŵẋýžÅƁÇĐÉƑĜĤÍĴĶĹṀÑÓÞǪŔŠŢÚṼŴẊÝŽ"][i],
  ]),
);
const padding = " ĺóŕéɱ íþšúɱ đóĺóŕ šíţ áɱéţ";

// A text in the pseudo-locale: accented, 40 % longer (as words, so that it wraps as a longer
// language would) and in brackets, so that where it is cut shows. Digits and signs stay.
export function pseudo(text: string): string {
  if (!/[A-Za-z]/.test(text)) {
    return text; // a number alone is written the same in words of any language
  }
  const length = [...text].length;
  let extra = "";
  while ([...extra].length < Math.ceil(0.4 * length)) {
    extra += padding;
  }
  extra = [...extra].slice(0, Math.ceil(0.4 * length)).join("").trimEnd().padEnd(1, "ẋ");
  return `[${[...text].map((character) => accented[character] ?? character).join("")}${extra}]`;
}

// Every text of a catalogue, and every text a catalogue's function returns, through `change`.
function translated<T>(catalogue: T, change: (text: string) => string): T {
  if (typeof catalogue === "string") {
    return change(catalogue) as T;
  }
  if (typeof catalogue === "function") {
    const original = catalogue as (...args: unknown[]) => unknown;
    return ((...args: unknown[]) => translated(original(...args), change)) as T;
  }
  if (Array.isArray(catalogue)) {
    return catalogue.map((each: unknown) => translated(each, change)) as T;
  }
  if (typeof catalogue === "object" && catalogue !== null) {
    const entries = Object.entries(catalogue).map(([key, value]) => [key, translated(value, change)]);
    return Object.fromEntries(entries) as T;
  }
  return catalogue;
}

export const messages = language.pseudo ? translated(english, pseudo) : english;

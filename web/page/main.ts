// The page: the chart and its table of values, the run's controls, the Input Current slider, the
// Neuron, Lesson and Runs panels, all driven through the core's client (web/core/): one worker
// runs the neuron, and the page asks it for a batch of steps per animation frame.
import { CoreClient } from "../core/client";
import type { CoreRun, Samples } from "../core/client";
import { Chart } from "./chart";
import { FiPanel } from "./fi";
import { NeuronSweeps } from "./neuron-sweeps";
import { cellByKey, cellClasses, parameterNames } from "./cells";
import type { CellClass } from "./cells";
import { LessonPanel, noLocks } from "./lesson";
import type { Locks, OpenLesson, PageSetUp } from "./lesson";
import { decodeSetUp, encodeSetUp, hasSetUp } from "./link";
import type { LinkLesson, SetUp } from "./link";
import { language, messages } from "./messages";
import { RunsPanel, startParameters } from "./runs";
import { SliderScale } from "./slider-scale";
import { ValuesTable } from "./values";
import { Views, viewNames } from "./views";

const paces = [0.1, 0.2, 0.5, 1, 2, 5, 10];
const spans = [250, 500, 1000, 2000, 5000];
const defaultSpan = 1000;
const startingCurrent = 10; // pA, where the regular-spiking neuron's slider starts
const stepsPerSecondAtOnePace = 100; // one 1 ms step every 10 ms
const mostStepsPerFrame = 1000;
const quietBeforeStopped = 1000; // ms of run without a reset before firing counts as stopped

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (found === null) {
    throw new Error(`the page has no #${id}`);
  }
  return found as T;
}

const ui = {
  title: element<HTMLHeadingElement>("neuron-title"),
  status: element<HTMLParagraphElement>("status"),
  chart: element<HTMLCanvasElement>("chart"),
  currentLabel: element<HTMLLabelElement>("current-label"),
  current: element<HTMLInputElement>("current"),
  currentValue: element<HTMLOutputElement>("current-value"),
  runControls: element<HTMLDivElement>("run-controls"),
  start: element<HTMLButtonElement>("start"),
  stop: element<HTMLButtonElement>("stop"),
  pause: element<HTMLButtonElement>("pause"),
  step: element<HTMLButtonElement>("step"),
  copyLink: element<HTMLButtonElement>("copy-link"),
  paceLabel: element<HTMLSpanElement>("pace-label"),
  pace: element<HTMLSelectElement>("pace"),
  spanLabel: element<HTMLSpanElement>("span-label"),
  span: element<HTMLSelectElement>("span"),
  fixedTime: element<HTMLInputElement>("fixed-time"),
  fixedTimeLabel: element<HTMLSpanElement>("fixed-time-label"),
  position: element<HTMLParagraphElement>("position"),
  neuronHeading: element<HTMLHeadingElement>("neuron-heading"),
  cellLabel: element<HTMLSpanElement>("cell-label"),
  cell: element<HTMLSelectElement>("cell"),
  parameters: element<HTMLDivElement>("parameters"),
  edited: element<HTMLParagraphElement>("edited"),
  resetPreset: element<HTMLButtonElement>("reset-preset"),
  fiHeading: element<HTMLHeadingElement>("fi-heading"),
  fiCompute: element<HTMLButtonElement>("fi-compute"),
  fiChart: element<HTMLCanvasElement>("fi-chart"),
  fiSummary: element<HTMLParagraphElement>("fi-summary"),
  valuesToggle: element<HTMLButtonElement>("values-toggle"),
  valuesRegion: element<HTMLDivElement>("values-region"),
  valuesCaption: element<HTMLElement>("values-caption"),
  valuesBody: element<HTMLTableSectionElement>("values-body"),
  valuesNote: element<HTMLParagraphElement>("values-note"),
  valuesTime: element<HTMLTableCellElement>("values-time"),
  valuesPotential: element<HTMLTableCellElement>("values-potential"),
  valuesCurrent: element<HTMLTableCellElement>("values-current"),
  lessonPanel: element<HTMLElement>("lesson-panel"),
  runsPanel: element<HTMLElement>("runs-panel"),
};

const chart = new Chart(ui.chart);
// The f-I curve's and the bifurcation view's runs, made once for both.
const sweeps = new NeuronSweeps();
const fiPanel = new FiPanel(ui.fiChart, ui.fiSummary, ui.fiCompute, sweeps);
const valuesTable = new ValuesTable(chart, ui.valuesToggle, ui.valuesRegion, {
  caption: ui.valuesCaption,
  body: ui.valuesBody,
  note: ui.valuesNote,
});
const views = new Views({
  client: () => client,
  run: () => run,
  announce,
  protocolChanged: () => fitChart(),
  sweeps,
});
let client: CoreClient;
let run: CoreRun;
let cell: CellClass = cellClasses[0];
let applied: Record<string, string> = {}; // parameters set apart from the preset, as typed
let currents: Float32Array = new Float32Array(0); // the current at each slider position
let running = false;
let paused = false;
let pace = 1;
let stepsDue = 0;
let lastFrame = 0;
let advancing = false;
let firing = false;
let lastReset = 0;
let lastInterval = 0;
// A lesson page's slider range, while the neuron is of the page's class.
let lessonRange: { cell: string; scale: SliderScale } | null = null;
// What the lesson page shown locks; `protocol` is for the protocol's controls.
let locks: Locks = noLocks;
let lockReason = "";
let playing = false; // a run file plays: the slider moves by itself
const emptyProtocol = "rsneuron-protocol,1\n";
let pageReady = false; // every control is enabled once the page is set up
let lessonProtocol: string | null = null; // the page's protocol as the Protocol panel took it

function announce(text: string): void {
  ui.status.textContent = text;
}

function fillTexts(): void {
  document.documentElement.lang = language.tag;
  document.title = messages.pageTitle;
  ui.currentLabel.textContent = messages.inputCurrent;
  ui.current.setAttribute("aria-label", messages.inputCurrent);
  ui.runControls.setAttribute("aria-label", messages.runControls);
  ui.start.textContent = messages.start;
  ui.stop.textContent = messages.stop;
  ui.pause.textContent = messages.pause;
  ui.step.textContent = messages.singleStep;
  ui.copyLink.textContent = messages.copyLink;
  ui.paceLabel.textContent = messages.pace;
  ui.spanLabel.textContent = messages.span;
  ui.fixedTimeLabel.textContent = messages.fixedTimeAxis;
  ui.chart.setAttribute("aria-label", messages.chartName);
  ui.neuronHeading.textContent = messages.neuronPanel;
  ui.cellLabel.textContent = messages.cellClass;
  ui.resetPreset.textContent = messages.resetToPreset;
  ui.fiHeading.textContent = messages.fiHeading;
  ui.fiCompute.textContent = messages.fiCompute;
  ui.fiChart.setAttribute("aria-label", messages.fiCanvas);
  ui.valuesTime.textContent = messages.valuesTimeHeading;
  ui.valuesPotential.textContent = messages.valuesPotentialHeading;
  ui.valuesCurrent.textContent = messages.valuesCurrentHeading;
  for (const value of paces) {
    ui.pace.add(new Option(messages.paceOption(value), String(value), value === 1, value === 1));
  }
  for (const value of spans) {
    const chosen = value === defaultSpan;
    ui.span.add(new Option(messages.spanOption(value), String(value), chosen, chosen));
  }
  for (const each of cellClasses) {
    ui.cell.add(new Option(messages.cellNames[each.key], each.key, each === cell, each === cell));
  }
  announce(messages.loading);
}

function editedNames(): string[] {
  return Object.keys(applied).filter((name) => Number(applied[name]) !== Number(cell.preset[name]));
}

function showTitle(): void {
  const names = editedNames();
  const neuron = { cell: cell.key, params: { ...applied } };
  sweeps.keepOnly(neuron);
  fiPanel.forget();
  ui.title.textContent = messages.neuronTitle(messages.cellNames[cell.key], names.length > 0);
  ui.edited.textContent = messages.editedNames(names);
  fitChart();
  views.setNeuron(neuron);
}

// The fixed axis is the regular-spiking neuron's without a protocol; under a protocol the chart
// fits its axes to the trace, as it does for every other class.
function fitChart(): void {
  chart.setMode(cell.key === "rs" && !views.hasProtocol ? "fixed" : "fitted");
}

// The slider's position nearest a current, clamped into the class's range.
function positionFor(current: number): number {
  let best = 0;
  for (let position = 1; position < currents.length; ++position) {
    if (Math.abs(currents[position] - current) < Math.abs(currents[best] - current)) {
      best = position;
    }
  }
  return best;
}

function showCurrent(): number {
  const current = currents[Number(ui.current.value)];
  const text = messages.picoampere(current);
  ui.currentValue.textContent = text;
  fiPanel.setSliderCurrent(current);
  views.setCurrent(current);
  ui.current.setAttribute("aria-valuetext", text);
  return current;
}

async function takeCurrent(): Promise<void> {
  await run.setCurrent(showCurrent());
}

// The class's slider range comes from the core: the f-I sweep's currents at its 1001 positions;
// a lesson page's range, while the neuron is of its class, from its own scale.
async function loadRange(key: string): Promise<void> {
  currents =
    lessonRange?.cell === key
      ? lessonRange.scale.currents()
      : (await client.fiSweep({ cell: key }, 0)).current;
  ui.current.max = String(currents.length - 1);
}

// The slider's position for a current, as the desktop's slider rounds it on a lesson's range.
function sliderPositionFor(current: number): number {
  return lessonRange?.cell === cell.key
    ? lessonRange.scale.positionFor(current)
    : positionFor(current);
}

// The controls a lesson page locks, or a run file that plays, are disabled and say why.
function applyLocks(): void {
  type Control = HTMLInputElement | HTMLSelectElement | HTMLButtonElement;
  const locked = (control: Control, lockedByPage: boolean) => {
    control.disabled = lockedByPage || playing;
    if (lockedByPage) {
      control.title = lockReason;
    } else {
      control.removeAttribute("title");
    }
  };
  locked(ui.current, locks.slider);
  locked(ui.cell, locks.cell);
  locked(ui.resetPreset, locks.parameters);
  for (const input of ui.parameters.querySelectorAll("input")) {
    locked(input, locks.parameters);
  }
  if (pageReady) {
    views.protocol.setEnabled(!locks.protocol);
  }
}

function reasonOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// A parameter's value as the shortest text that reads back as the same float.
function floatText(value: number): string {
  for (let digits = 1; digits < 9; ++digits) {
    const text = String(Number(value.toPrecision(digits)));
    if (Math.fround(Number(text)) === Math.fround(value)) {
      return text;
    }
  }
  return String(Math.fround(value));
}

// A lesson page's set-up, as the desktop's Lesson window applies it: a run going on stops, the
// page's neuron at rest, its range, the slider at its current, its protocol at once.
async function setUpLessonPage(setUp: PageSetUp): Promise<void> {
  const chosen = cellByKey(setUp.cell) ?? cellClasses[0];
  if (running) {
    await stop();
  }
  const params: Record<string, string> = {};
  for (const [name, value] of Object.entries(setUp.params)) {
    if (Math.fround(value) !== Math.fround(Number(chosen.preset[name]))) {
      params[name] = floatText(value);
    }
  }
  await run.setNeuron({ cell: chosen.key, params });
  const current = setUp.current ?? currents[Number(ui.current.value)];
  cell = chosen;
  applied = params;
  ui.cell.value = chosen.key;
  await run.placeState(Math.fround(setUp.params.vr ?? Number(chosen.preset.vr)), 0);
  lessonRange =
    setUp.rangeLow !== null && setUp.rangeHigh !== null
      ? { cell: chosen.key, scale: new SliderScale(setUp.rangeLow, setUp.rangeHigh) }
      : null;
  await loadRange(chosen.key);
  ui.current.value = String(sliderPositionFor(current));
  await takeCurrent();
  // The page's protocol replaces the one applied (none, unless the page gives one), in the
  // Protocol panel too.
  if (setUp.protocolText !== emptyProtocol) {
    await applyLessonProtocol(setUp.protocolText);
  } else if (views.hasProtocol) {
    await views.protocol.clear();
  }
  lessonProtocol = views.protocol.text;
  buildParameterFields();
  showTitle();
}

// A protocol the Protocol panel cannot show as its segments goes to the run alone.
async function applyLessonProtocol(text: string): Promise<void> {
  try {
    await views.protocol.applyText(text);
  } catch {
    await run.setProtocolText(text);
  }
}

// The lesson closed: the class's own range again, and the page's protocol gone.
async function takeDownLessonPage(setUp: PageSetUp): Promise<void> {
  const current = currents[Number(ui.current.value)];
  lessonRange = null;
  await loadRange(cell.key);
  ui.current.value = String(positionFor(current));
  await takeCurrent();
  // The page's protocol goes, while it is the one applied; a protocol of the student's stays.
  if (setUp.protocolText !== emptyProtocol && views.protocol.text === lessonProtocol) {
    await views.protocol.clear();
  }
  lessonProtocol = null;
}

// A run file's run, played now: its neuron and the slider at its start, the slider following
// its currents. A file the core refuses changes nothing.
async function playRun(text: string, name: string, played?: CoreRun): Promise<void> {
  let next: CoreRun;
  try {
    next = played ?? (await client.createRun({ runFileText: text }));
  } catch (error) {
    throw new Error(messages.runs.refused(name, reasonOf(error)));
  }
  if (running) {
    await stop();
  }
  const previous = run;
  run = next;
  void previous.dispose();
  const state = await run.state();
  cell = cellByKey(state.cell) ?? cellClasses[0];
  applied = {};
  for (const [parameter, value] of Object.entries(startParameters(text))) {
    const preset = cell.preset[parameter];
    if (preset !== undefined && Math.fround(Number(value)) !== Math.fround(Number(preset))) {
      applied[parameter] = value;
    }
  }
  ui.cell.value = cell.key;
  if (lessonRange?.cell !== cell.key) {
    lessonRange = null;
  }
  await loadRange(cell.key);
  showPlayedCurrent(state.current);
  const open = lessonPanel.opened();
  if (open !== null) {
    await run.setLessonPage(open.lesson.title, lessonPanel.pageIndex() + 1);
  }
  lessonPanel.runReplaced();
  buildParameterFields();
  showTitle();
  playing = true;
  applyLocks();
  begin(false);
  announce(messages.runs.playing(name));
}

// A played run's current, used exactly: the knob at the nearest position, the box the current.
function showPlayedCurrent(current: number): void {
  ui.current.value = String(sliderPositionFor(current));
  const text = messages.picoampere(current);
  ui.currentValue.textContent = text;
  ui.current.setAttribute("aria-valuetext", text);
  fiPanel.setSliderCurrent(current);
  views.setCurrent(current);
}

function endPlaying(): void {
  if (playing) {
    playing = false;
    applyLocks();
  }
}

function buildParameterFields(): void {
  ui.parameters.replaceChildren();
  for (const name of parameterNames) {
    const info = { name, ...messages.parameters[name] };
    const preset = cell.preset[info.name];
    if (preset === undefined) {
      continue;
    }
    const box = document.createElement("div");
    box.className = "parameter";
    const id = `parameter-${info.name}`;
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = messages.parameterLabel(info.name, info.unit);
    label.title = info.description;
    const input = document.createElement("input");
    input.type = "text";
    input.id = id;
    input.inputMode = "decimal";
    input.spellcheck = false;
    input.autocomplete = "off";
    input.value = applied[info.name] ?? preset;
    input.title = info.description;
    const refusal = document.createElement("p");
    refusal.className = "refusal";
    refusal.id = `${id}-refusal`;
    input.setAttribute("aria-describedby", refusal.id);
    input.addEventListener("change", () => void applyParameter(info.name, input, refusal));
    box.append(label, input, refusal);
    ui.parameters.append(box);
  }
  applyLocks();
}

function clearRefusals(): void {
  for (const input of ui.parameters.querySelectorAll("input")) {
    input.removeAttribute("aria-invalid");
  }
  for (const refusal of ui.parameters.querySelectorAll(".refusal")) {
    refusal.textContent = "";
  }
}

// A typed value goes to the core as text, read as the simulator reads it; the core refuses a
// value that cannot work, and then nothing changes.
async function applyParameter(name: string, input: HTMLInputElement, refusal: HTMLElement): Promise<void> {
  const candidate = { ...applied, [name]: input.value.trim() };
  try {
    await run.setNeuron({ cell: cell.key, params: candidate });
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    input.setAttribute("aria-invalid", "true");
    refusal.textContent = reason;
    announce(messages.refused(name, reason));
    return;
  }
  applied = candidate;
  clearRefusals();
  showTitle();
}

async function chooseCell(key: string): Promise<void> {
  const chosen = cellByKey(key);
  if (chosen === undefined) {
    return;
  }
  const current = currents[Number(ui.current.value)];
  cell = chosen;
  applied = {};
  await run.setNeuron({ cell: key });
  await run.placeState(Number(chosen.preset.vr), 0);
  await loadRange(key);
  ui.current.value = String(sliderPositionFor(current));
  await takeCurrent();
  buildParameterFields();
  showTitle();
}

async function resetToPreset(): Promise<void> {
  applied = {};
  await run.setNeuron({ cell: cell.key });
  buildParameterFields();
  showTitle();
}

function showRunning(): void {
  ui.start.disabled = running;
  ui.stop.disabled = !running;
  ui.pause.disabled = !running;
  // As in the window: the time axis is chosen while the run is stopped.
  ui.fixedTime.disabled = running;
  ui.pause.setAttribute("aria-pressed", String(paused));
  valuesTable.refresh(running && !paused);
}

function noteResets(samples: Samples): void {
  const resets = samples.resetSteps;
  if (resets.length > 0) {
    for (const reset of resets) {
      if (lastReset > 0 && reset > lastReset) {
        lastInterval = reset - lastReset;
      }
      lastReset = reset;
    }
    if (!firing) {
      firing = true;
      announce(messages.firingStarted(currents[Number(ui.current.value)]));
    }
  } else if (firing && samples.steps - lastReset > Math.max(quietBeforeStopped, 2 * lastInterval)) {
    firing = false;
    announce(messages.firingStopped(currents[Number(ui.current.value)]));
  }
}

async function advance(steps: number): Promise<void> {
  advancing = true;
  try {
    const askedAt = performance.now();
    const samples = await run.advance(steps);
    chart.append(samples.v, samples.current, askedAt);
    views.append(samples);
    noteResets(samples);
    if (samples.v.length > 0) {
      lessonPanel.stepped();
    }
    if (playing) {
      showPlayedCurrent((await run.state()).current);
    }
    if (samples.playedToEnd) {
      running = false;
      paused = false;
      endPlaying();
      showRunning();
      announce(messages.runs.playedToEnd);
    }
    if (samples.v.length > 0) {
      ui.position.textContent = messages.status(samples.steps, samples.v[samples.v.length - 1]);
    }
    if (samples.fault !== undefined) {
      running = false;
      paused = false;
      endPlaying();
      announce(messages.fault(samples.fault));
    }
    if (!running || paused) {
      showRunning();
    }
  } finally {
    advancing = false;
  }
}

function frame(now: number): void {
  if (!running) {
    return;
  }
  if (!paused) {
    stepsDue += ((now - lastFrame) * pace * stepsPerSecondAtOnePace) / 1000;
  }
  lastFrame = now;
  const steps = Math.min(Math.floor(stepsDue), mostStepsPerFrame);
  if (steps > 0 && !advancing) {
    stepsDue -= steps;
    void advance(steps);
  }
  stepsDue = Math.min(stepsDue, mostStepsPerFrame);
  requestAnimationFrame(frame);
}

function begin(pausedAtStart: boolean): void {
  chart.clear();
  views.started();
  running = true;
  paused = pausedAtStart;
  firing = false;
  lastReset = 0;
  lastInterval = 0;
  stepsDue = 0;
  lastFrame = performance.now();
  lessonPanel.runStarted();
  showRunning();
  announce(pausedAtStart ? messages.paused : messages.started);
  requestAnimationFrame(frame);
}

async function stop(): Promise<void> {
  running = false;
  paused = false;
  firing = false;
  endPlaying();
  showRunning();
  await run.stop();
  announce(messages.stopped);
}

async function singleStep(): Promise<void> {
  if (!running) {
    begin(true);
  } else if (!paused) {
    paused = true;
    showRunning();
    announce(messages.paused);
  }
  if (!advancing) {
    await advance(1);
  }
}

// The open lesson and its page as a link carries them: a built-in one by its file's name.
function linkLesson(): LinkLesson | undefined {
  const open = lessonPanel.opened();
  if (open === null) {
    return undefined;
  }
  const page = lessonPanel.pageIndex() + 1;
  return open.key.startsWith("builtin/")
    ? { builtin: open.name, page }
    : { name: open.name, text: open.text, page };
}

function currentSetUp(): SetUp {
  const setUp: SetUp = {
    cell: cell.key,
    params: { ...applied },
    position: Number(ui.current.value),
    span: Number(ui.span.value),
    protocol: views.protocol.text ?? "",
    views: views.open,
  };
  const lesson = linkLesson();
  if (lesson !== undefined) {
    setUp.lesson = lesson;
  }
  return setUp;
}

// A link that carries a kept run, put in the address bar.
async function runLink(runFileText: string): Promise<string> {
  const { lesson: _lesson, ...setUp } = currentSetUp();
  history.replaceState(null, "", await encodeSetUp({ ...setUp, run: runFileText }));
  return location.href;
}

async function copyLink(): Promise<void> {
  const hash = await encodeSetUp(currentSetUp());
  history.replaceState(null, "", hash);
  try {
    await navigator.clipboard.writeText(location.href);
    announce(messages.linkCopied);
  } catch {
    announce(messages.linkInAddress);
  }
}

// A link's set-up, applied whole or not at all: everything is checked, and the core has taken
// the neuron, before anything on the page changes.
async function applySetUp(setUp: SetUp): Promise<void> {
  const chosen = cellByKey(setUp.cell);
  if (chosen === undefined) {
    throw new Error(messages.noSuchClass(setUp.cell));
  }
  for (const name of Object.keys(setUp.params)) {
    if (chosen.preset[name] === undefined) {
      throw new Error(messages.noSuchParameter(messages.cellNames[chosen.key], name));
    }
  }
  if (!spans.includes(setUp.span)) {
    throw new Error(messages.noSuchSpan);
  }
  if (!Number.isInteger(setUp.position) || setUp.position < 0 || setUp.position > 1000) {
    throw new Error(messages.noSuchPosition);
  }
  const range = (await client.fiSweep({ cell: chosen.key }, 0)).current;
  if (setUp.position >= range.length) {
    throw new Error(messages.noSuchPosition);
  }
  await views.check(setUp.protocol, setUp.views);
  await run.setNeuron({ cell: chosen.key, params: setUp.params });
  cell = chosen;
  applied = { ...setUp.params };
  currents = range;
  ui.current.max = String(range.length - 1);
  ui.cell.value = chosen.key;
  await run.placeState(Number(applied.vr ?? chosen.preset.vr), 0);
  ui.current.value = String(setUp.position);
  await takeCurrent();
  ui.span.value = String(setUp.span);
  chart.setSpan(setUp.span);
  await views.apply(setUp.protocol, setUp.views);
}

// The lesson a link names, read and its page checked, before anything of the link is applied.
async function linkedLesson(lesson: LinkLesson): Promise<OpenLesson> {
  let found: OpenLesson | undefined;
  if ("builtin" in lesson) {
    found = lessonPanel.builtinLessons().find((each) => each.name === lesson.builtin);
    if (found === undefined) {
      throw new Error(messages.linkLessonRefused(messages.lessons.noSuchBuiltin(lesson.builtin)));
    }
  } else {
    try {
      const read = await lessonPanel.readLesson(lesson.name, lesson.text);
      found = { key: `file/${lesson.name}`, name: lesson.name, text: lesson.text, lesson: read };
    } catch (error) {
      throw new Error(messages.linkLessonRefused(reasonOf(error)));
    }
  }
  if (lesson.page > found.lesson.pages.length) {
    throw new Error(messages.linkNoSuchPage(lesson.page));
  }
  return found;
}

async function applyLink(): Promise<void> {
  let setUp: SetUp;
  let lesson: OpenLesson | undefined;
  let played: CoreRun | undefined;
  try {
    setUp = await decodeSetUp(location.hash);
    if (setUp.lesson !== undefined) {
      lesson = await linkedLesson(setUp.lesson);
    }
    if (setUp.run !== undefined) {
      try {
        played = await client.createRun({ runFileText: setUp.run });
      } catch (error) {
        throw new Error(messages.linkRunRefused(reasonOf(error)));
      }
    }
    await applySetUp(setUp);
  } catch (error) {
    void played?.dispose();
    announce(messages.linkRefused(error instanceof Error ? error.message : String(error)));
    return;
  }
  if (lesson !== undefined && setUp.lesson !== undefined) {
    await lessonPanel.show(lesson, setUp.lesson.page - 1);
    announce(messages.linkLessonApplied(lesson.lesson.title, setUp.lesson.page));
  } else if (played !== undefined && setUp.run !== undefined) {
    await playRun(setUp.run, "", played);
    announce(messages.linkRunPlaying);
  } else {
    announce(messages.linkApplied);
  }
}

function wire(): void {
  ui.copyLink.addEventListener("click", () => void copyLink());
  ui.start.addEventListener("click", () => begin(false));
  ui.stop.addEventListener("click", () => void stop());
  ui.pause.addEventListener("click", () => {
    paused = !paused;
    lastFrame = performance.now();
    showRunning();
    announce(paused ? messages.paused : messages.started);
  });
  ui.step.addEventListener("click", () => void singleStep());
  ui.valuesToggle.addEventListener("click", () => valuesTable.refresh(running && !paused));
  ui.pace.addEventListener("change", () => (pace = Number(ui.pace.value)));
  ui.span.addEventListener("change", () => chart.setSpan(Number(ui.span.value)));
  ui.fixedTime.addEventListener("change", () => chart.setFixedTime(ui.fixedTime.checked));
  ui.current.addEventListener("input", () => void takeCurrent());
  // The wheel moves the slider one step a notch, as the window's slider does (a range input
  // takes no wheel of its own).
  ui.current.addEventListener(
    "wheel",
    (event) => {
      if (ui.current.disabled || event.deltaY === 0) return;
      event.preventDefault();
      const position = Number(ui.current.value) + (event.deltaY < 0 ? 1 : -1);
      const clamped = Math.min(Number(ui.current.max), Math.max(0, position));
      if (clamped !== Number(ui.current.value)) {
        ui.current.value = String(clamped);
        ui.current.dispatchEvent(new Event("input", { bubbles: true }));
      }
    },
    { passive: false },
  );
  ui.cell.addEventListener("change", () => void chooseCell(ui.cell.value));
  ui.resetPreset.addEventListener("click", () => void resetToPreset());
  ui.fiCompute.addEventListener("click", () => void fiPanel.compute({ cell: cell.key, params: { ...applied } }));
}

const lessonPanel = new LessonPanel(ui.lessonPanel, {
  get client() {
    return client;
  },
  run: () => run,
  setUp: setUpLessonPage,
  takeDown: takeDownLessonPage,
  lock: (pageLocks, reason) => {
    locks = pageLocks;
    lockReason = reason;
    applyLocks();
  },
  // The Neuron and Protocol panels are always shown; the f-I curve is computed for the page's
  // neuron, and the phase plane and the bifurcation view open beside the views open already.
  openViews: (named) => {
    if (named.includes("fi")) {
      void fiPanel.compute({ cell: cell.key, params: { ...applied } });
    }
    const opening = named.filter((name) => viewNames.includes(name));
    if (opening.length > 0) {
      void views.apply("", [...new Set([...views.open, ...opening])]);
    }
  },
  announce,
});

const runsPanel = new RunsPanel(ui.runsPanel, {
  get client() {
    return client;
  },
  run: () => run,
  play: playRun,
  openLesson: async (name, content) => {
    await lessonPanel.openText(name, content);
    runsPanel.refreshLessons();
  },
  lessons: () => {
    const open = lessonPanel.opened();
    const builtins = lessonPanel
      .builtinLessons()
      .map((each) => ({ label: each.lesson.title, name: each.key, text: each.text }));
    return open === null || open.key.startsWith("builtin/")
      ? builtins
      : [
          ...builtins,
          { label: messages.runs.openLesson(open.lesson.title), name: open.key, text: open.text },
        ];
  },
  openLessonName: () => lessonPanel.opened()?.key ?? null,
  runLink,
  chart: ui.chart,
  announce,
});

// The site kept in the browser for use offline, where the browser allows a service worker (a
// secure page: https, or localhost).
function keepForOffline(): void {
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker
      .register(new URL("./service-worker.js", import.meta.url))
      .catch(() => undefined); // the page works as well without it, online
  }
}

async function main(): Promise<void> {
  keepForOffline();
  fillTexts();
  chart.setSpan(defaultSpan);
  try {
    client = new CoreClient();
    await loadRange(cell.key);
    ui.current.value = String(positionFor(startingCurrent));
    run = await client.createRun({ neuron: { cell: cell.key }, current: showCurrent() });
  } catch (error) {
    announce(messages.loadFailed(error instanceof Error ? error.message : String(error)));
    return;
  }
  announce("");
  await lessonPanel.load();
  if (hasSetUp(location.hash)) {
    await applyLink();
  } else {
    await lessonPanel.reopen();
  }
  buildParameterFields();
  showTitle();
  wire();
  const controls = [ui.current, ui.start, ui.step, ui.cell, ui.resetPreset, ui.copyLink, ui.fiCompute];
  for (const control of [...controls, ui.valuesToggle]) {
    control.disabled = false;
  }
  views.enable();
  pageReady = true;
  applyLocks();
  runsPanel.enable();
  showRunning();
  document.documentElement.dataset.ready = "true";
  performance.mark("rsneuron-ready");
}

void main();

// The page: the chart, the run's controls, the Input Current slider and the Neuron panel, all
// driven through the core's client (web/core/): one worker runs the neuron, and the page asks
// it for a batch of steps per animation frame.
import { CoreClient } from "../core/client";
import type { CoreRun, Samples } from "../core/client";
import { Chart } from "./chart";
import { FiPanel } from "./fi";
import { cellByKey, cellClasses, parameterNames } from "./cells";
import type { CellClass } from "./cells";
import { decodeSetUp, encodeSetUp, hasSetUp } from "./link";
import type { SetUp } from "./link";
import { messages } from "./messages";
import { Views } from "./views";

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
};

const chart = new Chart(ui.chart);
const fiPanel = new FiPanel(ui.fiChart, ui.fiSummary, ui.fiCompute);
const views = new Views({
  client: () => client,
  run: () => run,
  announce,
  protocolChanged: () => fitChart(),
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

function announce(text: string): void {
  ui.status.textContent = text;
}

function fillTexts(): void {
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
  fiPanel.forget();
  ui.title.textContent = messages.neuronTitle(messages.cellNames[cell.key], names.length > 0);
  ui.edited.textContent = messages.editedNames(names);
  fitChart();
  views.setNeuron({ cell: cell.key, params: { ...applied } });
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

// The class's slider range comes from the core: the f-I sweep's currents at its 1001 positions.
async function loadRange(key: string): Promise<void> {
  currents = (await client.fiSweep({ cell: key }, 0)).current;
  ui.current.max = String(currents.length - 1);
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
  ui.current.value = String(positionFor(current));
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
    const samples = await run.advance(steps);
    chart.append(samples.v, samples.current);
    views.append(samples);
    noteResets(samples);
    if (samples.v.length > 0) {
      ui.position.textContent = messages.status(samples.steps, samples.v[samples.v.length - 1]);
    }
    if (samples.fault !== undefined) {
      running = false;
      paused = false;
      showRunning();
      announce(messages.fault(samples.fault));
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
  showRunning();
  announce(pausedAtStart ? messages.paused : messages.started);
  requestAnimationFrame(frame);
}

async function stop(): Promise<void> {
  running = false;
  paused = false;
  firing = false;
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

function currentSetUp(): SetUp {
  return {
    cell: cell.key,
    params: { ...applied },
    position: Number(ui.current.value),
    span: Number(ui.span.value),
    protocol: views.protocol.text ?? "",
    views: views.open,
  };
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

async function applyLink(): Promise<void> {
  let setUp: SetUp;
  try {
    setUp = await decodeSetUp(location.hash);
    await applySetUp(setUp);
  } catch (error) {
    announce(messages.linkRefused(error instanceof Error ? error.message : String(error)));
    return;
  }
  announce(messages.linkApplied);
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

async function main(): Promise<void> {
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
  if (hasSetUp(location.hash)) {
    await applyLink();
  }
  buildParameterFields();
  showTitle();
  wire();
  for (const control of [ui.current, ui.start, ui.step, ui.cell, ui.resetPreset, ui.copyLink, ui.fiCompute]) {
    control.disabled = false;
  }
  views.enable();
  showRunning();
  document.documentElement.dataset.ready = "true";
}

void main();

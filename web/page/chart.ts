// The chart: the membrane potential (blue) and the input current (red) over the run's time, on
// a canvas. It keeps the newest 5 s of steps; a span shows the newest steps that fit, and a
// span with more steps than pixel columns draws each column from its least to its greatest
// value, so a spike one step wide reaches its peak.
import { clearedSurface } from "./canvas";
import { messages } from "./messages";

export const potentialColour = "#0033dd";
export const currentColour = "#dd0000";
const keptSteps = 5000;

export type Axis = { low: number; high: number };

// How the vertical axes are chosen: the regular-spiking neuron's fixed -60..70 shared by the
// current (10 pA at the height of 10 mV), or each fitted to its trace, the current on the right.
export type AxisMode = "fixed" | "fitted";

export class Chart {
  private readonly potential = new Float32Array(keptSteps);
  private readonly current = new Float32Array(keptSteps);
  private count = 0; // steps since the chart was cleared
  private spanMs = 1000;
  private mode: AxisMode = "fixed";
  // The time axis: scrolling with the run (labelled in ms of the run), or fixed at 0 to the
  // span with the trace sliding left under it.
  private fixedTime = false;
  private drawPending = false;
  private askedAt: number | null = null; // when the oldest batch not yet drawn was asked for
  private measured = 0;

  constructor(private readonly canvas: HTMLCanvasElement) {
    new ResizeObserver(() => this.requestDraw()).observe(canvas);
  }

  clear(): void {
    this.count = 0;
    this.requestDraw();
  }

  setSpan(ms: number): void {
    this.spanMs = ms;
    this.requestDraw();
  }

  setFixedTime(fixed: boolean): void {
    this.fixedTime = fixed;
    this.canvas.dataset.time = fixed ? "fixed" : "scrolling"; // for the page's tests
    this.requestDraw();
  }

  setMode(mode: AxisMode): void {
    this.mode = mode;
    this.canvas.dataset.axes = mode; // for the page's tests
    this.requestDraw();
  }

  // A batch of steps, asked of the core at `askedAt` (performance.now()): from then to the
  // batch drawn is kept as the Performance API's measure "rsneuron-batch" (the benchmark reads
  // them; the oldest are dropped, so that a long run does not fill the timeline).
  append(potential: Float32Array, current: Float32Array, askedAt?: number): void {
    if (askedAt !== undefined) {
      this.askedAt ??= askedAt;
    }
    for (let i = 0; i < potential.length; ++i) {
      const at = this.count % keptSteps;
      this.potential[at] = potential[i];
      this.current[at] = current[i];
      this.count += 1;
    }
    // Drawn at once rather than at the next frame: the batch arrives early in a frame, so that
    // it shows in this frame's picture, a frame sooner.
    this.draw();
    this.noteDrawn();
  }

  get steps(): number {
    return this.count;
  }

  // The newest `most` steps kept, oldest first: each step's number from the clear (its time in
  // ms), its potential and its current.
  newest(most: number): { step: number; potential: number; current: number }[] {
    const first = Math.max(1, this.count - Math.min(most, keptSteps) + 1);
    const rows = [];
    for (let step = first; step <= this.count; ++step) {
      const potential = this.valueAt(this.potential, step);
      rows.push({ step, potential, current: this.valueAt(this.current, step) });
    }
    return rows;
  }

  private requestDraw(): void {
    if (!this.drawPending) {
      this.drawPending = true;
      requestAnimationFrame(() => {
        if (this.drawPending) {
          this.drawPending = false;
          this.draw();
        }
      });
    }
  }

  private noteDrawn(): void {
    if (this.askedAt === null) {
      return;
    }
    performance.measure("rsneuron-batch", { start: this.askedAt, end: performance.now() });
    this.askedAt = null;
    if (++this.measured % 1000 === 0) {
      performance.clearMeasures("rsneuron-batch");
    }
  }

  // Step n (from 1) of the kept ones.
  private valueAt(values: Float32Array, step: number): number {
    return values[(step - 1) % keptSteps];
  }

  private range(values: Float32Array, first: number, last: number): Axis {
    let low = Infinity;
    let high = -Infinity;
    for (let step = first; step <= last; ++step) {
      const value = this.valueAt(values, step);
      if (value < low) low = value;
      if (value > high) high = value;
    }
    return { low, high };
  }

  draw(): void {
    this.drawPending = false; // a draw asked for before this one has nothing left to do
    const canvas = this.canvas;
    const surface = clearedSurface(canvas);
    if (surface === null) return;
    const { context, width, height } = surface;
    const style = getComputedStyle(canvas);
    const font = `12px ${style.fontFamily}`;
    const narrow = width < 500;
    const left = narrow ? 40 : 52;
    // Room on the right for the last time label, or for the current's axis.
    const right = this.mode === "fitted" ? (narrow ? 44 : 56) : 28;
    const top = 24;
    const bottom = 36;
    const plotWidth = Math.max(1, width - left - right);
    const plotHeight = Math.max(1, height - top - bottom);

    const last = this.count;
    const span = this.spanMs;
    const timeHigh = Math.max(span, last);
    const timeLow = timeHigh - span;
    const first = Math.max(1, Math.max(last - keptSteps + 1, Math.floor(timeLow) + 1));

    let potentialAxis: Axis = { low: -60, high: 70 };
    let currentAxis: Axis = potentialAxis;
    if (this.mode === "fitted") {
      potentialAxis = last >= first ? niceAxis(this.range(this.potential, first, last), 10) : { low: -80, high: 40 };
      // The current's axis holds 0 too, so that the red trace's height reads as its size.
      const current = this.range(this.current, first, last);
      currentAxis =
        last >= first
          ? niceAxis({ low: Math.min(current.low, 0), high: Math.max(current.high, 0) }, 10)
          : { low: 0, high: 100 };
    }
    const x = (time: number) => left + ((time - timeLow) / span) * plotWidth;
    // A few pixels inside the frame at both ends, so that a trace at the axis's end (70 pA on
    // the fixed axis) is not hidden under the frame.
    const inset = 5;
    const yOf = (axis: Axis) => (value: number) =>
      top + plotHeight - inset - ((value - axis.low) / (axis.high - axis.low)) * (plotHeight - 2 * inset);

    // Grid and axes.
    context.font = font;
    context.lineWidth = 1;
    context.strokeStyle = "#dddddd";
    context.fillStyle = "#222222";
    context.textAlign = "right";
    context.textBaseline = "middle";
    const yPotential = yOf(potentialAxis);
    for (const tick of ticks(potentialAxis, Math.max(3, Math.floor(plotHeight / 40)))) {
      const y = Math.round(yPotential(tick)) + 0.5;
      context.beginPath();
      context.moveTo(left, y);
      context.lineTo(left + plotWidth, y);
      context.stroke();
      context.fillText(messages.tickNumber(tick), left - 6, y);
    }
    if (this.mode === "fitted") {
      const yCurrent = yOf(currentAxis);
      context.textAlign = "left";
      context.fillStyle = currentColour;
      for (const tick of ticks(currentAxis, Math.max(3, Math.floor(plotHeight / 40)))) {
        context.fillText(messages.tickNumber(tick), left + plotWidth + 6, yCurrent(tick));
      }
    }
    context.textAlign = "center";
    context.textBaseline = "top";
    context.fillStyle = "#222222";
    // A fixed axis is labelled 0 to the span wherever the run is.
    const labelLow = this.fixedTime ? 0 : timeLow;
    for (const tick of ticks(
      { low: labelLow, high: labelLow + span },
      Math.max(2, Math.floor(plotWidth / 90)),
    )) {
      const px = Math.round(x(tick - labelLow + timeLow)) + 0.5;
      context.strokeStyle = "#dddddd";
      context.beginPath();
      context.moveTo(px, top);
      context.lineTo(px, top + plotHeight);
      context.stroke();
      context.fillText(messages.tickNumber(tick), px, top + plotHeight + 4);
    }
    context.textAlign = "center";
    context.textBaseline = "top";
    context.fillText(messages.timeAxis, left + plotWidth / 2, top + plotHeight + 18);
    // The axes' units above them.
    context.textBaseline = "bottom";
    context.textAlign = "left";
    context.fillStyle = "#222222";
    context.fillText(this.mode === "fitted" ? messages.potentialUnit : messages.sharedUnit, 4, top - 6);
    if (this.mode === "fitted") {
      context.textAlign = "right";
      context.fillStyle = currentColour;
      context.fillText(messages.currentUnit, width - 4, top - 6);
    }
    context.strokeStyle = "#000000";
    context.strokeRect(left + 0.5, top + 0.5, plotWidth - 1, plotHeight - 1);

    // The traces: the current first, the potential over it.
    context.save();
    context.beginPath();
    context.rect(left, top, plotWidth, plotHeight);
    context.clip();
    context.lineWidth = 2;
    context.lineJoin = "round";
    this.trace(context, this.current, first, last, x, yOf(currentAxis), currentColour);
    this.trace(context, this.potential, first, last, x, yPotential, potentialColour);
    context.restore();
  }

  private trace(
    context: CanvasRenderingContext2D,
    values: Float32Array,
    first: number,
    last: number,
    x: (time: number) => number,
    y: (value: number) => number,
    colour: string,
  ): void {
    if (last < first) {
      return;
    }
    context.strokeStyle = colour;
    context.beginPath();
    const stepsPerPixel = (last - first + 1) / Math.max(1, x(last) - x(first));
    if (stepsPerPixel <= 1) {
      for (let step = first; step <= last; ++step) {
        const px = x(step);
        const py = y(this.valueAt(values, step));
        if (step === first) context.moveTo(px, py);
        else context.lineTo(px, py);
      }
    } else {
      // Column by column: the first value, the least, the greatest and the last of its steps.
      let step = first;
      let started = false;
      while (step <= last) {
        const column = Math.floor(x(step));
        let low = Infinity;
        let high = -Infinity;
        const entry = this.valueAt(values, step);
        let exit = entry;
        while (step <= last && Math.floor(x(step)) === column) {
          exit = this.valueAt(values, step);
          if (exit < low) low = exit;
          if (exit > high) high = exit;
          step += 1;
        }
        const px = column + 0.5;
        if (!started) {
          context.moveTo(px, y(entry));
          started = true;
        } else {
          context.lineTo(px, y(entry));
        }
        context.lineTo(px, y(low));
        context.lineTo(px, y(high));
        context.lineTo(px, y(exit));
      }
    }
    context.stroke();
  }
}

// A range widened to at least `least` and rounded out to its ticks' step.
export function niceAxis(range: Axis, least: number): Axis {
  let { low, high } = range;
  if (!Number.isFinite(low) || !Number.isFinite(high)) {
    return { low: 0, high: least };
  }
  if (high - low < least) {
    const middle = (high + low) / 2;
    low = middle - least / 2;
    high = middle + least / 2;
  }
  const step = niceStep((high - low) / 5);
  return { low: Math.floor(low / step) * step, high: Math.ceil(high / step) * step };
}

// 1, 2 or 5 times a power of ten, at least `rough`.
function niceStep(rough: number): number {
  const power = Math.pow(10, Math.floor(Math.log10(rough)));
  for (const factor of [1, 2, 5, 10]) {
    if (factor * power >= rough) {
      return factor * power;
    }
  }
  return 10 * power;
}

export function ticks(axis: Axis, most: number): number[] {
  const step = niceStep((axis.high - axis.low) / most);
  const result: number[] = [];
  for (let tick = Math.ceil(axis.low / step) * step; tick <= axis.high + step * 1e-9; tick += step) {
    result.push(Math.round(tick / step) * step || 0); // never "-0"
  }
  return result;
}

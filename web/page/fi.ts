// The f-I curve: over every slider position, the neuron run from rest for 3000 steps, as the
// desktop's view runs it, its initial and adapted firing rates; the slider's current as a red
// line. Its runs are the bifurcation view's, made once for both (neuron-sweeps.ts), in workers
// of their own so that the run goes on meanwhile.
import { clearedSurface } from "./canvas";
import type { FiSweep, NeuronDescription } from "../core/client";
import { niceAxis, ticks } from "./chart";
import { messages } from "./messages";
import type { NeuronSweeps } from "./neuron-sweeps";

export const initialColour = "#007a3d";
export const adaptedColour = "#222222";

export class FiPanel {
  private sweep: FiSweep | null = null;
  private sliderCurrent = 0;
  private computing = 0; // the latest request; an older answer is dropped

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly summary: HTMLElement,
    private readonly button: HTMLButtonElement,
    private readonly sweeps: NeuronSweeps,
  ) {
    new ResizeObserver(() => this.draw()).observe(canvas);
    this.summary.textContent = messages.fiNotComputed;
  }

  // The curve of another neuron is no longer this one's.
  forget(): void {
    this.computing += 1;
    this.sweep = null;
    this.button.disabled = false;
    this.summary.textContent = messages.fiNotComputed;
    this.draw();
  }

  async compute(neuron: NeuronDescription): Promise<void> {
    const request = ++this.computing;
    this.button.disabled = true;
    this.summary.textContent = messages.fiComputing;
    try {
      const sweep = (await this.sweeps.of(neuron)).fi;
      if (request !== this.computing) {
        return;
      }
      this.sweep = sweep;
      this.describe();
      this.draw();
    } catch (error) {
      if (request === this.computing) {
        this.summary.textContent = messages.fiFailed(error instanceof Error ? error.message : String(error));
      }
    } finally {
      if (request === this.computing) {
        this.button.disabled = false;
      }
    }
  }

  setSliderCurrent(current: number): void {
    this.sliderCurrent = current;
    if (this.sweep !== null) {
      this.describe();
      this.draw();
    }
  }

  private describe(): void {
    const sweep = this.sweep;
    if (sweep === null) {
      return;
    }
    let lowestFiring = -1;
    let nearest = 0;
    for (let i = 0; i < sweep.current.length; ++i) {
      if (lowestFiring < 0 && sweep.resets[i] > 0) {
        lowestFiring = i;
      }
      if (Math.abs(sweep.current[i] - this.sliderCurrent) < Math.abs(sweep.current[nearest] - this.sliderCurrent)) {
        nearest = i;
      }
    }
    this.summary.textContent = messages.fiSummary(
      lowestFiring < 0 ? null : sweep.current[lowestFiring],
      sweep.current[nearest],
      sweep.initialRateHz[nearest],
      sweep.adaptedRateHz[nearest],
    );
  }

  draw(): void {
    const canvas = this.canvas;
    const surface = clearedSurface(canvas);
    if (surface === null) return;
    const { context, width, height } = surface;
    const sweep = this.sweep;
    if (sweep === null) {
      return;
    }
    const left = 48;
    const right = 12;
    const bottom = 36;
    context.font = `12px ${getComputedStyle(canvas).fontFamily}`;
    // The rate's axis title and the legend on one line above the plot, or, where a narrow
    // window or a longer language leaves no room, the title on a line above the legend's.
    const textWidth = (text: string) => context.measureText(text).width;
    const legendWidth = textWidth(messages.fiAdapted) + 16 + textWidth(messages.fiInitial);
    const oneLine = 4 + textWidth(messages.fiRateAxis) + 16 + legendWidth <= width - right;
    const top = oneLine ? 24 : 40;
    const plotWidth = Math.max(1, width - left - right);
    const plotHeight = Math.max(1, height - top - bottom);
    const currentLow = sweep.current[0];
    const currentHigh = sweep.current[sweep.current.length - 1];
    let rateHigh = 0;
    for (let i = 0; i < sweep.current.length; ++i) {
      rateHigh = Math.max(rateHigh, sweep.initialRateHz[i], sweep.adaptedRateHz[i]);
    }
    const rateAxis = niceAxis({ low: 0, high: rateHigh }, 10);
    const x = (current: number) => left + ((current - currentLow) / (currentHigh - currentLow)) * plotWidth;
    const y = (rate: number) => top + plotHeight - (rate / rateAxis.high) * plotHeight;
    context.fillStyle = "#222222";
    context.textAlign = "right";
    context.textBaseline = "middle";
    const rateStep = rateAxis.high / 5;
    for (let tick = 0; tick <= rateAxis.high + 1e-9; tick += rateStep) {
      context.strokeStyle = "#dddddd";
      context.beginPath();
      context.moveTo(left, Math.round(y(tick)) + 0.5);
      context.lineTo(left + plotWidth, Math.round(y(tick)) + 0.5);
      context.stroke();
      context.fillText(messages.tickNumber(tick), left - 6, y(tick));
    }
    context.textAlign = "center";
    context.textBaseline = "top";
    // RS's slider starts at 1e-6 pA, not 0: the ticks start a hair lower so that 0 is labelled.
    const tickLow = currentLow - 1e-3 * (currentHigh - currentLow);
    for (const tick of ticks({ low: tickLow, high: currentHigh }, Math.max(4, Math.floor(plotWidth / 80)))) {
      context.fillText(messages.tickNumber(tick), x(tick), top + plotHeight + 4);
    }
    context.fillText(messages.fiCurrentAxis, left + plotWidth / 2, top + plotHeight + 18);
    context.textAlign = "left";
    context.textBaseline = "bottom";
    context.fillText(messages.fiRateAxis, 4, oneLine ? top - 6 : top - 22);
    context.strokeStyle = "#000000";
    context.strokeRect(left + 0.5, top + 0.5, plotWidth - 1, plotHeight - 1);
    // The legend, right-aligned above the plot.
    context.textAlign = "right";
    context.fillStyle = adaptedColour;
    context.fillText(messages.fiAdapted, left + plotWidth, top - 6);
    const adaptedWidth = context.measureText(messages.fiAdapted).width;
    context.fillStyle = initialColour;
    context.fillText(messages.fiInitial, left + plotWidth - adaptedWidth - 16, top - 6);
    // The initial rate wide, the adapted one narrow over it, so that both show where they meet.
    for (const [rates, colour, lineWidth] of [
      [sweep.initialRateHz, initialColour, 4],
      [sweep.adaptedRateHz, adaptedColour, 1.5],
    ] as const) {
      context.lineWidth = lineWidth;
      context.strokeStyle = colour;
      context.beginPath();
      for (let i = 0; i < rates.length; ++i) {
        if (i === 0) context.moveTo(x(sweep.current[i]), y(rates[i]));
        else context.lineTo(x(sweep.current[i]), y(rates[i]));
      }
      context.stroke();
    }
    context.lineWidth = 2;
    context.strokeStyle = "#dd0000";
    context.beginPath();
    const sliderX = Math.round(x(this.sliderCurrent)) + 0.5;
    context.moveTo(sliderX, top);
    context.lineTo(sliderX, top + plotHeight);
    context.stroke();
    context.lineWidth = 1;
  }
}

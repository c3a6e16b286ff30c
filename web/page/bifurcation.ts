// The bifurcation view: over the slider's range, the potential of every equilibrium (each piece
// by its kind, unstable ones dashed), the saddle-node and Andronov-Hopf points, the band of
// potentials the exact step visits while firing, u at each reset below, the slider's current as
// a pink line, and the verdict in the core's words. Its runs are the f-I curve's, made once for
// both (neuron-sweeps.ts), in workers of their own so that the run goes on; a new neuron ends a
// computation under way.
import { clearedSurface } from "./canvas";
import type { Bifurcation, NeuronDescription } from "../core/client";
import { niceAxis, ticks } from "./chart";
import type { Axis } from "./chart";
import { messages } from "./messages";
import type { NeuronSweeps } from "./neuron-sweeps";

const kindColours: Record<string, string> = {
  "stable node": "#1f77b4",
  "stable focus": "#17becf",
  saddle: "#d62728",
  "unstable node": "#ff7f0e",
  "unstable focus": "#9467bd",
};
const bandColour = "#d0d0d0";
const sliderColour = "#e377c2";

export class BifurcationPanel {
  private diagram: Bifurcation | null = null;
  private neuron: NeuronDescription = {};
  private sliderCurrent = 0;
  private open = false;
  private computing = 0; // the latest request; an older answer is dropped
  private busy = false;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly verdict: HTMLElement,
    private readonly details: HTMLElement,
    private readonly sweeps: NeuronSweeps,
  ) {
    new ResizeObserver(() => this.draw()).observe(canvas);
  }

  setOpen(open: boolean): void {
    this.open = open;
    if (open && this.diagram === null && !this.busy) void this.compute();
  }

  // Another neuron: the diagram is no longer this one's. Computed again when the view is open.
  setNeuron(neuron: NeuronDescription): void {
    this.neuron = neuron;
    this.diagram = null;
    this.computing += 1;
    // An answer under way is the former neuron's: dropped, its runs ended by NeuronSweeps.
    this.busy = false;
    this.verdict.textContent = "";
    delete this.verdict.dataset.verdict;
    this.details.textContent = "";
    this.draw();
    if (this.open) void this.compute();
  }

  setSliderCurrent(current: number): void {
    this.sliderCurrent = current;
    if (this.diagram !== null) {
      this.describe();
      this.draw();
    }
  }

  private async compute(): Promise<void> {
    const request = ++this.computing;
    this.busy = true;
    this.verdict.textContent = messages.bifurcationComputing;
    this.details.textContent = "";
    try {
      const diagram = (await this.sweeps.of(this.neuron)).bifurcation;
      if (request !== this.computing) return;
      this.diagram = diagram;
      this.describe();
      this.draw();
    } catch (error) {
      if (request === this.computing) {
        this.verdict.textContent = messages.bifurcationFailed(
          error instanceof Error ? error.message : String(error),
        );
      }
    } finally {
      if (request === this.computing) this.busy = false;
    }
  }

  private describe(): void {
    const diagram = this.diagram;
    if (diagram === null) return;
    const name = messages.verdictNames[diagram.verdict] ?? diagram.verdict;
    // The core's reason names the verdict itself ("Integrator: the rest is lost at ...").
    const named = diagram.reason.toLowerCase().startsWith(diagram.verdict.toLowerCase());
    this.verdict.textContent = named ? diagram.reason : messages.verdict(name, diagram.reason);
    this.verdict.dataset.verdict = diagram.verdict;
    const points = diagram.points.map((p) => ({
      kind: messages.pointNames[p.kind] ?? p.kind,
      v: p.v,
      current: p.current,
    }));
    this.details.textContent = `${messages.pointsText(points)} ${messages.sliderAt(this.sliderCurrent)}`;
  }

  private draw(): void {
    const canvas = this.canvas;
    const surface = clearedSurface(canvas);
    if (surface === null) return;
    const { context, width, height } = surface;
    const diagram = this.diagram;
    if (diagram === null) return;
    const left = 52;
    const right = 12;
    const plotWidth = Math.max(1, width - left - right);
    // The equilibria above (two thirds), u at reset below.
    const topArea = { top: 20, height: Math.max(1, Math.round((height - 20 - 36 - 28) * 0.65)) };
    const bottomArea = { top: topArea.top + topArea.height + 28, height: 0 };
    bottomArea.height = Math.max(1, height - 36 - bottomArea.top);
    const { currentLow, currentHigh } = diagram;
    const x = (current: number) =>
      left + ((current - currentLow) / (currentHigh - currentLow)) * plotWidth;
    const within = (current: number) => current >= currentLow && current <= currentHigh;

    // The potential's axis holds the equilibria over the range and the band while firing.
    let vLow = Infinity;
    let vHigh = -Infinity;
    for (const piece of diagram.pieces) {
      for (let i = 0; i < piece.v.length; ++i) {
        if (within(piece.current[i])) {
          vLow = Math.min(vLow, piece.v[i]);
          vHigh = Math.max(vHigh, piece.v[i]);
        }
      }
    }
    let uLow = Infinity;
    let uHigh = -Infinity;
    for (const sample of diagram.spiking) {
      if (sample.resetU.length > 0) {
        vLow = Math.min(vLow, sample.vLow);
        vHigh = Math.max(vHigh, sample.vHigh);
      }
      for (const u of sample.resetU) {
        uLow = Math.min(uLow, u);
        uHigh = Math.max(uHigh, u);
      }
    }
    // A little room below and above, so that a curve at the axis's end is not under the frame.
    const vAxis = niceAxis({ low: vLow - 2, high: vHigh + 2 }, 10);
    const uAxis = niceAxis({ low: uLow, high: uHigh }, 10);
    const yIn = (area: { top: number; height: number }, axis: Axis) => (value: number) =>
      area.top + area.height - ((value - axis.low) / (axis.high - axis.low)) * area.height;
    const yV = yIn(topArea, vAxis);
    const yU = yIn(bottomArea, uAxis);

    context.font = `12px ${getComputedStyle(canvas).fontFamily}`;
    context.fillStyle = "#222222";
    for (const [area, axis, y, unit] of [
      [topArea, vAxis, yV, messages.bifurcationVAxis],
      [bottomArea, uAxis, yU, messages.bifurcationUAxis],
    ] as const) {
      context.strokeStyle = "#e4e4e4";
      context.textAlign = "right";
      context.textBaseline = "middle";
      for (const tick of ticks(axis, Math.max(2, Math.floor(area.height / 40)))) {
        context.beginPath();
        context.moveTo(left, Math.round(y(tick)) + 0.5);
        context.lineTo(left + plotWidth, Math.round(y(tick)) + 0.5);
        context.stroke();
        context.fillText(messages.tickNumber(tick), left - 6, y(tick));
      }
      context.textAlign = "left";
      context.textBaseline = "bottom";
      context.fillText(unit, 4, area.top - 4);
    }
    context.textAlign = "center";
    context.textBaseline = "top";
    const tickLow = currentLow - 1e-3 * (currentHigh - currentLow);
    for (const tick of ticks(
      { low: tickLow, high: currentHigh },
      Math.max(3, Math.floor(plotWidth / 80)),
    )) {
      context.fillText(messages.tickNumber(tick), x(tick), bottomArea.top + bottomArea.height + 4);
    }
    context.fillText(
      messages.bifurcationCurrentAxis,
      left + plotWidth / 2,
      bottomArea.top + bottomArea.height + 18,
    );

    // Above: the band, the pieces, the points and the slider.
    context.save();
    context.beginPath();
    context.rect(left, topArea.top, plotWidth, topArea.height);
    context.clip();
    context.strokeStyle = bandColour;
    context.lineWidth = 1;
    context.beginPath();
    for (const sample of diagram.spiking) {
      if (sample.resetU.length > 0) {
        context.moveTo(Math.round(x(sample.current)) + 0.5, yV(sample.vLow));
        context.lineTo(Math.round(x(sample.current)) + 0.5, yV(sample.vHigh));
      }
    }
    context.stroke();
    for (const piece of diagram.pieces) {
      context.strokeStyle = kindColours[piece.kind] ?? "#000000";
      context.lineWidth = 2;
      context.setLineDash(piece.kind.startsWith("stable") ? [] : [6, 4]);
      context.beginPath();
      let drawing = false;
      for (let i = 0; i < piece.v.length; ++i) {
        const px = x(piece.current[i]);
        const py = yV(piece.v[i]);
        // Far outside the area the line is broken, not drawn to infinity.
        if (Math.abs(px) > 1e5 || Math.abs(py) > 1e5) {
          drawing = false;
          continue;
        }
        if (drawing) context.lineTo(px, py);
        else context.moveTo(px, py);
        drawing = true;
      }
      context.stroke();
    }
    context.setLineDash([]);
    this.drawSlider(context, x, topArea);
    context.restore();
    context.lineWidth = 1.5;
    for (const point of diagram.points) {
      if (!within(point.current)) continue;
      const px = x(point.current);
      const py = yV(point.v);
      const fold = point.kind === "saddle-node";
      context.strokeStyle = "#000000";
      context.fillStyle = fold ? "#000000" : "#ffffff";
      context.beginPath();
      if (fold) context.rect(px - 4, py - 4, 8, 8);
      else context.arc(px, py, 4.5, 0, 2 * Math.PI);
      context.fill();
      context.stroke();
      const label = messages.pointLabel(
        messages.pointShort[point.kind] ?? point.kind,
        point.current,
      );
      context.fillStyle = "#000000";
      context.textAlign = "left";
      context.textBaseline = fold ? "bottom" : "top";
      const labelX = Math.min(px + 7, left + plotWidth - 2 - context.measureText(label).width);
      context.fillText(label, labelX, fold ? py - 6 : py + 6);
    }

    // Below: u at every reset after the first second, one point per current for tonic firing.
    context.save();
    context.beginPath();
    context.rect(left, bottomArea.top, plotWidth, bottomArea.height);
    context.clip();
    context.fillStyle = "#000000";
    for (const sample of diagram.spiking) {
      for (const u of sample.resetU) {
        context.fillRect(x(sample.current) - 1, yU(u) - 1, 2, 2);
      }
    }
    this.drawSlider(context, x, bottomArea);
    context.restore();
    context.strokeStyle = "#000000";
    context.lineWidth = 1;
    for (const area of [topArea, bottomArea]) {
      context.strokeRect(left + 0.5, area.top + 0.5, plotWidth - 1, area.height - 1);
    }
  }

  private drawSlider(
    context: CanvasRenderingContext2D,
    x: (current: number) => number,
    area: { top: number; height: number },
  ): void {
    context.strokeStyle = sliderColour;
    context.lineWidth = 2;
    context.beginPath();
    const px = Math.round(x(this.sliderCurrent)) + 0.5;
    context.moveTo(px, area.top);
    context.lineTo(px, area.top + area.height);
    context.stroke();
  }
}

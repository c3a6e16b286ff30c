// The phase plane: v across, u up; the v-nullcline (red, it moves with the slider's current), the
// u-nullcline (green), the equilibria by kind, the direction field, and the running neuron's
// trail. The geometry is the core's (CoreClient.phasePlane). A click or tap places the neuron
// there; the two fields below do the same from the keyboard. The equilibria are also in words.
import { clearedSurface } from "./canvas";
import type { CoreClient, NeuronDescription, PhasePlane } from "../core/client";
import { cellByKey } from "./cells";
import { ticks } from "./chart";
import { messages } from "./messages";

export const vNullclineColour = "#d62728";
export const uNullclineColour = "#2ca02c";
const trailColour = "#1f3fbf";
const resetColour = "#9467bd";
const fieldColour = "#b8b8b8";
const trailSteps = 1500; // the latest steps drawn, as the desktop's view draws them

export interface PhaseHooks {
  client: () => CoreClient;
  place: (v: number, u: number) => Promise<void>;
}

interface Area {
  left: number;
  top: number;
  width: number;
  height: number;
}

export class PhasePanel {
  private plane: PhasePlane | null = null;
  private neuron: NeuronDescription = {};
  private current = 0;
  private asking = false;
  private askAgain = false;
  private open = false;
  private readonly trailV = new Float32Array(trailSteps);
  private readonly trailU = new Float32Array(trailSteps);
  private readonly trailJump = new Uint8Array(trailSteps); // a reset or a placing led here
  private trailCount = 0;
  private drawPending = false;
  private area: Area = { left: 0, top: 0, width: 1, height: 1 };
  // What stays from frame to frame (the axes, the field, the lines and the nullclines), drawn
  // once for its plane, neuron and size: only the trail and the points are drawn every frame.
  private readonly background = document.createElement("canvas");
  private backgroundOf: { plane: PhasePlane; neuron: NeuronDescription; size: string } | null =
    null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly words: HTMLElement,
    private readonly placeV: HTMLInputElement,
    private readonly placeU: HTMLInputElement,
    placeButton: HTMLButtonElement,
    private readonly report: HTMLElement,
    private readonly hooks: PhaseHooks,
  ) {
    new ResizeObserver(() => this.requestDraw()).observe(canvas);
    canvas.addEventListener("click", (event) => void this.clicked(event));
    placeButton.addEventListener("click", () => void this.placeTyped());
    for (const input of [placeV, placeU]) {
      input.addEventListener("keydown", (event) => {
        if (event.key === "Enter") void this.placeTyped();
      });
    }
  }

  // Shown or hidden: a hidden plane asks the core nothing.
  setOpen(open: boolean): void {
    this.open = open;
    if (open) void this.ask();
  }

  setNeuron(neuron: NeuronDescription): void {
    this.neuron = neuron;
    this.plane = null;
    this.trailCount = 0;
    void this.ask();
  }

  setCurrent(current: number): void {
    this.current = current;
    void this.ask();
  }

  // The run's latest steps; `resets` are indices into them that follow a reset.
  append(v: Float32Array, u: Float32Array, resets: number[]): void {
    let reset = 0;
    for (let i = 0; i < v.length; ++i) {
      const at = this.trailCount % trailSteps;
      this.trailV[at] = v[i];
      this.trailU[at] = u[i];
      this.trailJump[at] = resets[reset] === i ? 1 : 0;
      if (resets[reset] === i) reset += 1;
      this.trailCount += 1;
    }
    this.requestDraw();
  }

  clearTrail(): void {
    this.trailCount = 0;
    this.requestDraw();
  }

  // One request at a time; a slider that moves on meanwhile is asked for once more at the end.
  private async ask(): Promise<void> {
    if (!this.open) return;
    if (this.asking) {
      this.askAgain = true;
      return;
    }
    this.asking = true;
    try {
      do {
        this.askAgain = false;
        const neuron = this.neuron;
        const current = this.current;
        try {
          const plane = await this.hooks
            .client()
            .phasePlane({ neuron, current, columns: 20, rows: 15 });
          if (neuron === this.neuron) {
            this.plane = plane;
            this.describe(current);
          }
        } catch (error) {
          this.words.textContent = messages.phaseFailed(
            error instanceof Error ? error.message : String(error),
          );
        }
      } while (this.askAgain);
    } finally {
      this.asking = false;
    }
    this.requestDraw();
  }

  private describe(current: number): void {
    const plane = this.plane;
    if (plane === null) return;
    this.words.textContent = messages.equilibriaText(
      current,
      plane.equilibria,
      plane.saddleNodeCurrent,
    );
    this.canvas.dataset.vLow = String(plane.range.vLow);
    this.canvas.dataset.vHigh = String(plane.range.vHigh);
    this.canvas.dataset.uLow = String(plane.range.uLow);
    this.canvas.dataset.uHigh = String(plane.range.uHigh);
  }

  // Where in (v, u) a point of the canvas is, in CSS pixels from its corner.
  private planeAt(x: number, y: number): { v: number; u: number } | null {
    const plane = this.plane;
    const area = this.area;
    if (
      plane === null ||
      x < area.left ||
      x > area.left + area.width ||
      y < area.top ||
      y > area.top + area.height
    ) {
      return null;
    }
    const { vLow, vHigh, uLow, uHigh } = plane.range;
    return {
      v: vLow + ((x - area.left) / area.width) * (vHigh - vLow),
      u: uHigh - ((y - area.top) / area.height) * (uHigh - uLow),
    };
  }

  private async clicked(event: MouseEvent): Promise<void> {
    const box = this.canvas.getBoundingClientRect();
    const at = this.planeAt(event.clientX - box.left, event.clientY - box.top);
    if (at !== null) await this.placeAt(at.v, at.u);
  }

  private async placeTyped(): Promise<void> {
    const v = Number(this.placeV.value);
    const u = Number(this.placeU.value);
    if (
      this.placeV.value.trim() === "" ||
      this.placeU.value.trim() === "" ||
      !Number.isFinite(v) ||
      !Number.isFinite(u)
    ) {
      this.report.textContent = messages.placeRefused;
      return;
    }
    await this.placeAt(v, u);
  }

  // The core takes the nearest floats; the fields show them, so that they can be typed again.
  private async placeAt(v: number, u: number): Promise<void> {
    const placedV = Math.fround(v);
    const placedU = Math.fround(u);
    await this.hooks.place(placedV, placedU);
    this.placeV.value = String(placedV);
    this.placeU.value = String(placedU);
    const at = this.trailCount % trailSteps;
    this.trailV[at] = placedV;
    this.trailU[at] = placedU;
    this.trailJump[at] = 1;
    this.trailCount += 1;
    this.report.textContent = messages.placed(placedV, placedU);
    this.requestDraw();
  }

  private requestDraw(): void {
    if (this.drawPending) return;
    this.drawPending = true;
    requestAnimationFrame(() => {
      this.drawPending = false;
      this.draw();
    });
  }

  private draw(): void {
    const canvas = this.canvas;
    const surface = clearedSurface(canvas);
    if (surface === null) return;
    const { context, width, height, ratio, pixelWidth, pixelHeight } = surface;
    const plane = this.plane;
    const left = 52;
    const right = 12;
    const top = 20;
    const bottom = 36;
    this.area = {
      left,
      top,
      width: Math.max(1, width - left - right),
      height: Math.max(1, height - top - bottom),
    };
    const area = this.area;
    canvas.dataset.plotLeft = String(area.left);
    canvas.dataset.plotTop = String(area.top);
    canvas.dataset.plotWidth = String(area.width);
    canvas.dataset.plotHeight = String(area.height);
    if (plane === null) return;
    const { vLow, vHigh, uLow, uHigh } = plane.range;
    const x = (v: number) => area.left + ((v - vLow) / (vHigh - vLow)) * area.width;
    const y = (u: number) => area.top + area.height - ((u - uLow) / (uHigh - uLow)) * area.height;

    const size = `${pixelWidth}x${pixelHeight}@${ratio}`;
    const kept = this.backgroundOf;
    if (kept === null || kept.plane !== plane || kept.neuron !== this.neuron || kept.size !== size) {
      this.background.width = pixelWidth;
      this.background.height = pixelHeight;
      const backdrop = this.background.getContext("2d");
      if (backdrop === null) return;
      backdrop.setTransform(ratio, 0, 0, ratio, 0, 0);
      backdrop.fillStyle = "#ffffff";
      backdrop.fillRect(0, 0, width, height);
      this.drawBackground(backdrop, plane, x, y);
      this.backgroundOf = { plane, neuron: this.neuron, size };
    }
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.drawImage(this.background, 0, 0);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.save();
    context.beginPath();
    context.rect(area.left, area.top, area.width, area.height);
    context.clip();
    this.drawTrail(context, x, y);
    for (const point of plane.equilibria) {
      context.lineWidth = 1.5;
      context.strokeStyle = "#000000";
      context.fillStyle = point.stable ? "#000000" : "#ffffff";
      context.beginPath();
      if (point.kind === "saddle") {
        context.rect(x(point.v) - 4.5, y(point.u) - 4.5, 9, 9);
      } else {
        context.arc(x(point.v), y(point.u), 5, 0, 2 * Math.PI);
      }
      context.fill();
      context.stroke();
    }
    context.restore();
    context.strokeStyle = "#000000";
    context.lineWidth = 1;
    context.strokeRect(area.left + 0.5, area.top + 0.5, area.width - 1, area.height - 1);
  }

  // The axes and their numbers, the field, the cut-off and reset lines and the nullclines.
  private drawBackground(
    context: CanvasRenderingContext2D,
    plane: PhasePlane,
    x: (v: number) => number,
    y: (u: number) => number,
  ): void {
    const area = this.area;
    const { vLow, vHigh, uLow, uHigh } = plane.range;
    context.font = `12px ${getComputedStyle(this.canvas).fontFamily}`;
    context.lineWidth = 1;
    context.fillStyle = "#222222";
    context.strokeStyle = "#e4e4e4";
    context.textAlign = "right";
    context.textBaseline = "middle";
    for (const tick of ticks(
      { low: uLow, high: uHigh },
      Math.max(3, Math.floor(area.height / 45)),
    )) {
      context.beginPath();
      context.moveTo(area.left, Math.round(y(tick)) + 0.5);
      context.lineTo(area.left + area.width, Math.round(y(tick)) + 0.5);
      context.stroke();
      context.fillText(messages.tickNumber(tick), area.left - 6, y(tick));
    }
    context.textAlign = "center";
    context.textBaseline = "top";
    for (const tick of ticks(
      { low: vLow, high: vHigh },
      Math.max(3, Math.floor(area.width / 70)),
    )) {
      context.beginPath();
      context.moveTo(Math.round(x(tick)) + 0.5, area.top);
      context.lineTo(Math.round(x(tick)) + 0.5, area.top + area.height);
      context.stroke();
      context.fillText(messages.tickNumber(tick), x(tick), area.top + area.height + 4);
    }
    context.fillText(messages.phaseVAxis, area.left + area.width / 2, area.top + area.height + 18);
    context.textAlign = "left";
    context.textBaseline = "bottom";
    context.fillText(messages.phaseUAxis, 4, area.top - 4);

    context.save();
    context.beginPath();
    context.rect(area.left, area.top, area.width, area.height);
    context.clip();
    this.drawField(context, plane, x, y);
    this.drawCutOffAndReset(context, x, y);
    this.drawCurve(context, plane.v, plane.uNullcline, x, y, uNullclineColour);
    this.drawCurve(context, plane.v, plane.vNullcline, x, y, vNullclineColour);
    context.restore();
  }

  // Each grid point's step, scaled so that the longest arrow spans most of a cell.
  private drawField(
    context: CanvasRenderingContext2D,
    plane: PhasePlane,
    x: (v: number) => number,
    y: (u: number) => number,
  ): void {
    const cellWidth = this.area.width / 20;
    const cellHeight = this.area.height / 15;
    context.strokeStyle = fieldColour;
    context.fillStyle = fieldColour;
    context.lineWidth = 1;
    for (let i = 0; i < plane.fieldV.length; ++i) {
      const dx = x(plane.fieldV[i] + plane.fieldDv[i]) - x(plane.fieldV[i]);
      const dy = y(plane.fieldU[i] + plane.fieldDu[i]) - y(plane.fieldU[i]);
      const length = Math.hypot(dx, dy);
      if (!(length > 0)) continue;
      const arrow = 0.7 * Math.min(cellWidth, cellHeight);
      const ux = dx / length;
      const uy = dy / length;
      const x0 = x(plane.fieldV[i]) - (ux * arrow) / 2;
      const y0 = y(plane.fieldU[i]) - (uy * arrow) / 2;
      const x1 = x0 + ux * arrow;
      const y1 = y0 + uy * arrow;
      context.beginPath();
      context.moveTo(x0, y0);
      context.lineTo(x1, y1);
      context.lineTo(x1 - ux * 4 - uy * 2.5, y1 - uy * 4 + ux * 2.5);
      context.moveTo(x1, y1);
      context.lineTo(x1 - ux * 4 + uy * 2.5, y1 - uy * 4 - ux * 2.5);
      context.stroke();
    }
  }

  // v = vpeak + vpeak_u u, where a step resets the neuron, and v = c + c_u u, where it goes.
  private drawCutOffAndReset(
    context: CanvasRenderingContext2D,
    x: (v: number) => number,
    y: (u: number) => number,
  ): void {
    const preset = cellByKey(this.neuron.cell ?? "rs")?.preset;
    const plane = this.plane;
    if (preset === undefined || plane === null) return;
    const value = (name: string) => Number(this.neuron.params?.[name] ?? preset[name] ?? 0);
    const { uLow, uHigh } = plane.range;
    context.strokeStyle = "#7f7f7f";
    context.fillStyle = "#555555";
    context.lineWidth = 1;
    context.textAlign = "left";
    context.textBaseline = "top";
    for (const [v0, slope, name, dash] of [
      [value("vpeak"), value("vpeak_u"), messages.phaseCutOff, [6, 3, 2, 3]],
      [value("c"), value("c_u"), messages.phaseReset, [2, 3]],
    ] as const) {
      context.setLineDash(dash);
      context.beginPath();
      context.moveTo(x(v0 + slope * uLow), y(uLow));
      context.lineTo(x(v0 + slope * uHigh), y(uHigh));
      context.stroke();
      // Right of its line where it fits, else left of it.
      const at = x(v0 + slope * uHigh);
      const wide = context.measureText(name).width;
      const right = at + 3 + wide <= this.area.left + this.area.width - 2;
      context.fillText(name, right ? at + 3 : at - 3 - wide, this.area.top + 3);
    }
    context.setLineDash([]);
  }

  private drawCurve(
    context: CanvasRenderingContext2D,
    vs: Float64Array,
    us: Float64Array,
    x: (v: number) => number,
    y: (u: number) => number,
    colour: string,
  ): void {
    context.strokeStyle = colour;
    context.lineWidth = 2;
    context.beginPath();
    let drawing = false;
    for (let i = 0; i < vs.length; ++i) {
      const py = y(us[i]);
      // A switching nullcline jumps at vb, where the core gives no finite value.
      if (!Number.isFinite(us[i]) || Math.abs(py) > 1e5) {
        drawing = false;
        continue;
      }
      if (drawing) context.lineTo(x(vs[i]), py);
      else context.moveTo(x(vs[i]), py);
      drawing = true;
    }
    context.stroke();
  }

  private drawTrail(
    context: CanvasRenderingContext2D,
    x: (v: number) => number,
    y: (u: number) => number,
  ): void {
    const count = Math.min(this.trailCount, trailSteps);
    if (count === 0) return;
    const first = this.trailCount - count;
    const at = (n: number) => (first + n) % trailSteps;
    context.lineWidth = 1.5;
    // The fading trail in bands of one alpha, each band one path: a stroke of its own for each
    // step took more of the main thread than all else in a frame at 10x.
    const bands = 20;
    context.strokeStyle = trailColour;
    for (let band = 0; band < bands; ++band) {
      const start = Math.max(1, Math.floor((band * count) / bands));
      const end = Math.floor(((band + 1) * count) / bands);
      if (end <= start) continue;
      context.globalAlpha = 0.3 + (0.7 * end) / count;
      context.beginPath();
      let open = false;
      for (let n = start; n < end; ++n) {
        const from = at(n - 1);
        const to = at(n);
        if (this.trailJump[to] === 1) {
          open = false;
          continue;
        }
        if (!open) context.moveTo(x(this.trailV[from]), y(this.trailU[from]));
        open = true;
        context.lineTo(x(this.trailV[to]), y(this.trailU[to]));
      }
      context.stroke();
    }
    context.globalAlpha = 1;
    // Each reset's jump, dashed, over the trail.
    context.strokeStyle = resetColour;
    context.setLineDash([4, 4]);
    context.beginPath();
    for (let n = 1; n < count; ++n) {
      const from = at(n - 1);
      const to = at(n);
      if (this.trailJump[to] !== 1) continue;
      context.moveTo(x(this.trailV[from]), y(this.trailU[from]));
      context.lineTo(x(this.trailV[to]), y(this.trailU[to]));
    }
    context.stroke();
    context.setLineDash([]);
    const last = at(count - 1);
    context.fillStyle = "#000000";
    context.beginPath();
    context.arc(x(this.trailV[last]), y(this.trailU[last]), 4, 0, 2 * Math.PI);
    context.fill();
  }
}

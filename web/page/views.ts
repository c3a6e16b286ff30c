// The Protocol panel, the phase plane and the bifurcation view, wired to the page: what the page
// tells them (a new neuron, the slider's current, the run's steps) and what a link carries of
// them (the applied protocol, the views open).
import type { CoreClient, CoreRun, NeuronDescription, Samples } from "../core/client";
import { BifurcationPanel } from "./bifurcation";
import { messages } from "./messages";
import type { NeuronSweeps } from "./neuron-sweeps";
import { PhasePanel } from "./phase";
import { ProtocolPanel } from "./protocol";
import { segmentsOfText } from "./segments";

export const viewNames = ["phase", "bifurcation"];
const recordedSteps = 20000; // the run since Start that the page keeps for its console and tests

export interface ViewHooks {
  client: () => CoreClient;
  run: () => CoreRun;
  announce: (text: string) => void;
  protocolChanged: () => void; // the chart fits its axes under a protocol
  sweeps: NeuronSweeps; // the f-I curve's and the bifurcation view's runs, shared
}

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (found === null) {
    throw new Error(`the page has no #${id}`);
  }
  return found as T;
}

interface Toggle {
  button: HTMLButtonElement;
  body: HTMLElement;
  show: string;
  hide: string;
  panel: { setOpen(open: boolean): void };
}

export class Views {
  readonly protocol: ProtocolPanel;
  private readonly phase: PhasePanel;
  private readonly bifurcation: BifurcationPanel;
  private readonly toggles: Record<string, Toggle>;
  // The run since Start: v, the current of each step and the steps that reset.
  private recordV: number[] = [];
  private recordCurrent: number[] = [];
  private recordResets: number[] = [];

  constructor(private readonly hooks: ViewHooks) {
    element("protocol-heading").textContent = messages.protocolHeading;
    this.protocol = new ProtocolPanel(element("protocol-body"), {
      client: hooks.client,
      run: hooks.run,
      announce: hooks.announce,
      applied: () => hooks.protocolChanged(),
    });
    element("phase-heading").textContent = messages.phaseHeading;
    element("phase-legend").textContent = messages.phaseLegend;
    element("place-v-label").textContent = messages.placeV;
    element("place-u-label").textContent = messages.placeU;
    const place = element<HTMLButtonElement>("place");
    place.textContent = messages.placeButton;
    const phaseChart = element<HTMLCanvasElement>("phase-chart");
    phaseChart.setAttribute("aria-label", messages.phaseCanvas);
    this.phase = new PhasePanel(
      phaseChart,
      element("phase-equilibria"),
      element<HTMLInputElement>("place-v"),
      element<HTMLInputElement>("place-u"),
      place,
      element("place-report"),
      {
        client: hooks.client,
        place: async (v, u) => {
          await hooks.run().placeState(v, u);
          hooks.announce(messages.placed(v, u));
        },
      },
    );
    element("bifurcation-heading").textContent = messages.bifurcationHeading;
    element("bifurcation-legend").textContent = messages.bifurcationLegend;
    const bifurcationChart = element<HTMLCanvasElement>("bifurcation-chart");
    bifurcationChart.setAttribute("aria-label", messages.bifurcationCanvas);
    this.bifurcation = new BifurcationPanel(
      bifurcationChart,
      element("bifurcation-verdict"),
      element("bifurcation-points"),
      hooks.sweeps,
    );
    this.toggles = {
      phase: {
        button: element("phase-toggle"),
        body: element("phase-body"),
        show: messages.phaseShow,
        hide: messages.phaseHide,
        panel: this.phase,
      },
      bifurcation: {
        button: element("bifurcation-toggle"),
        body: element("bifurcation-body"),
        show: messages.bifurcationShow,
        hide: messages.bifurcationHide,
        panel: this.bifurcation,
      },
    };
    for (const name of viewNames) {
      const toggle = this.toggles[name];
      toggle.button.addEventListener("click", () => this.setOpen(name, toggle.body.hidden));
      this.setOpen(name, false);
    }
    (window as unknown as { rsneuronRun: unknown }).rsneuronRun = {
      trace: () => ({
        v: [...this.recordV],
        current: [...this.recordCurrent],
        resets: [...this.recordResets],
      }),
    };
  }

  enable(): void {
    this.protocol.setEnabled(true);
    for (const name of viewNames) this.toggles[name].button.disabled = false;
    for (const id of ["place-v", "place-u", "place"])
      element<HTMLInputElement>(id).disabled = false;
  }

  get hasProtocol(): boolean {
    return this.protocol.text !== null;
  }

  get open(): string[] {
    return viewNames.filter((name) => !this.toggles[name].body.hidden);
  }

  private setOpen(name: string, open: boolean): void {
    const toggle = this.toggles[name];
    toggle.body.hidden = !open;
    toggle.button.setAttribute("aria-expanded", String(open));
    toggle.button.textContent = open ? toggle.hide : toggle.show;
    toggle.panel.setOpen(open);
  }

  setNeuron(neuron: NeuronDescription): void {
    this.phase.setNeuron(neuron);
    this.bifurcation.setNeuron(neuron);
  }

  setCurrent(current: number): void {
    this.phase.setCurrent(current);
    this.bifurcation.setSliderCurrent(current);
  }

  started(): void {
    this.recordV = [];
    this.recordCurrent = [];
    this.recordResets = [];
    this.phase.clearTrail();
  }

  append(samples: Samples): void {
    const first = samples.steps - samples.v.length + 1; // the batch's first step
    const resets = [...samples.resetSteps].map((step) => step - first);
    this.phase.append(samples.v, samples.u, resets);
    if (this.recordV.length + samples.v.length <= recordedSteps) {
      this.recordV.push(...samples.v);
      this.recordCurrent.push(...samples.current);
      this.recordResets.push(...samples.resetSteps);
    }
  }

  // A link's protocol and views, checked before anything changes: the protocol by the core, on
  // a run of its own.
  async check(protocol: string, views: string[]): Promise<void> {
    for (const name of views) {
      if (!viewNames.includes(name)) throw new Error(messages.linkNoSuchView(name));
    }
    if (protocol === "") return;
    if (segmentsOfText(protocol) === null) throw new Error(messages.linkProtocolNotPanel);
    try {
      const trial = await this.hooks.client().createRun({ protocolText: protocol });
      await trial.dispose();
    } catch (error) {
      throw new Error(
        messages.linkProtocolRefused(error instanceof Error ? error.message : String(error)),
      );
    }
  }

  async apply(protocol: string, views: string[]): Promise<void> {
    if (protocol !== "") await this.protocol.applyText(protocol);
    for (const name of viewNames) this.setOpen(name, views.includes(name));
  }
}

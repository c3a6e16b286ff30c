// The f-I curve's and the bifurcation view's runs, made once for both: the two run every slider
// position's neuron from rest for the same 3000 steps, so both panels ask here and the core's
// one pass (sliderSweeps) serves the two, dealt out to workers of its own (two where the
// machine has the cores, each with a share) so that the page's run goes on meanwhile. The
// results of one neuron are kept: a panel asking for that neuron again, or later, gets them, or
// the work under way for it.
import { CoreClient, sliderSweepsOnEvery } from "../core/client";
import type { NeuronDescription, SliderSweeps } from "../core/client";

// The same text for two descriptions of the same class and parameters, in whatever order.
export function neuronKey(neuron: NeuronDescription): string {
  const params = Object.entries(neuron.params ?? {}).sort(([x], [y]) =>
    x < y ? -1 : x > y ? 1 : 0,
  );
  return JSON.stringify([neuron.cell ?? "rs", params]);
}

export class NeuronSweeps {
  private clients: CoreClient[] = [];
  private key: string | null = null;
  private results: Promise<SliderSweeps> | null = null;
  private underWay = false;

  // The results for `neuron`: those kept or under way for it, else a new pass (which ends one
  // under way for another neuron).
  of(neuron: NeuronDescription): Promise<SliderSweeps> {
    const key = neuronKey(neuron);
    if (this.results !== null && this.key === key) return this.results;
    this.drop();
    if (this.clients.length === 0) {
      const workers = Math.min(2, Math.max(1, navigator.hardwareConcurrency || 1));
      this.clients = Array.from({ length: workers }, () => new CoreClient());
    }
    const results = sliderSweepsOnEvery(this.clients, neuron);
    this.key = key;
    this.results = results;
    this.underWay = true;
    results.then(
      () => {
        if (this.results === results) this.underWay = false;
      },
      () => {
        // A failure is not kept: asked again, the pass is tried again.
        if (this.results === results) this.drop();
      },
    );
    return results;
  }

  // The page's neuron is now `neuron`: what is kept or under way for another is of no use.
  keepOnly(neuron: NeuronDescription): void {
    if (this.key !== neuronKey(neuron)) this.drop();
  }

  private drop(): void {
    if (this.underWay) {
      // A worker answers one request at a time: the new neuron's would wait for the former's.
      for (const client of this.clients) client.terminate();
      this.clients = [];
      this.underWay = false;
    }
    this.key = null;
    this.results = null;
  }
}

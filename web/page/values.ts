// The trace's values as a table, an alternative to the chart for a screen reader: the newest
// steps (time, potential, current) under column headers. It is filled when asked while the run
// is paused or stopped, never step by step while it runs, so that it does not flood a reader.
import type { Chart } from "./chart";
import { messages } from "./messages";

const rowsShown = 20;

export class ValuesTable {
  private shown = false;

  constructor(
    private readonly chart: Chart,
    private readonly toggle: HTMLButtonElement,
    private readonly region: HTMLElement,
    private readonly parts: { caption: HTMLElement; body: HTMLTableSectionElement; note: HTMLElement },
  ) {
    this.toggle.textContent = messages.showValues;
    this.toggle.setAttribute("aria-expanded", "false");
    this.toggle.addEventListener("click", () => this.setShown(!this.shown));
  }

  setShown(shown: boolean): void {
    this.shown = shown;
    this.region.hidden = !shown;
    this.toggle.textContent = shown ? messages.hideValues : messages.showValues;
    this.toggle.setAttribute("aria-expanded", String(shown));
  }

  // The newest steps into the table, when it is shown and the run is not going on.
  refresh(runGoingOn: boolean): void {
    this.parts.note.textContent = runGoingOn ? messages.valuesWhileRunning : "";
    if (!this.shown || runGoingOn) {
      return;
    }
    const rows = this.chart.newest(rowsShown);
    this.parts.caption.textContent =
      rows.length === 0 ? messages.valuesNone : messages.valuesCaption(rows.length, rows[rows.length - 1].step);
    this.parts.body.replaceChildren(
      ...rows.map((row) => {
        const line = document.createElement("tr");
        const time = document.createElement("th");
        time.scope = "row";
        time.textContent = messages.valuesTime(row.step);
        const potential = document.createElement("td");
        potential.textContent = messages.valuesPotential(row.potential);
        const current = document.createElement("td");
        current.textContent = messages.valuesCurrent(row.current);
        line.append(time, potential, current);
        return line;
      }),
    );
  }
}

// The Runs panel: the page's latest run kept as a run file (a download), a run file opened or
// dropped on the page and played back (the slider moving by itself), the chart as a PNG, the
// run's data as the CSV `rsneuron-sim --replay` prints for the saved file, the Brian 2 script,
// a link that carries the run, and the run checked against a lesson's page as
// `rsneuron-sim --check LESSON RUN` checks it: the simulator itself, run by the core.
import type { CoreClient, CoreRun } from "../core/client";
import { messages } from "./messages";

const text = messages.runs;

// A lesson the run can be checked against.
export interface CheckableLesson {
  label: string;
  name: string;
  text: string;
}

export interface RunsHost {
  client: CoreClient;
  run(): CoreRun;
  // Plays a run file's text now; refuses it (throws its reason) and changes nothing.
  play(runFileText: string, name: string): Promise<void>;
  // A lesson file dropped on the page.
  openLesson(name: string, content: string): Promise<void>;
  lessons(): CheckableLesson[];
  // The lesson open, by its name among them: chosen until another is chosen.
  openLessonName(): string | null;
  // A link that carries the run, put in the address bar.
  runLink(runFileText: string): Promise<string>;
  chart: HTMLCanvasElement;
  announce(text: string): void;
}

function element<T extends HTMLElement>(tag: string, props: Partial<T> = {}): T {
  return Object.assign(document.createElement(tag), props) as T;
}

function reasonOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// A file handed to the browser as a download.
function download(data: Blob, name: string): void {
  const url = URL.createObjectURL(data);
  const link = element<HTMLAnchorElement>("a", { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The parameters of a run file's start neuron by name, as written (none in a file of version 1:
// the regular-spiking preset).
export function startParameters(runFileText: string): Record<string, string> {
  const values: Record<string, string> = {};
  let inStartNeuron = false;
  for (const line of runFileText.split(/\r?\n/)) {
    if (line.startsWith("#")) {
      continue;
    }
    const fields = line.split(",");
    if (fields[0] === "neuron") {
      if (inStartNeuron || fields[1] !== "1") {
        break;
      }
      inStartNeuron = true;
    } else if (inStartNeuron && fields[0] === "parameter") {
      values[fields[1]] = fields[2];
    } else if (inStartNeuron) {
      break;
    }
  }
  return values;
}

// A file's first record: what kind of file it is.
function firstRecord(content: string): string {
  return content.split(/\r?\n/).find((line) => line !== "" && !line.startsWith("#")) ?? "";
}

const runFileName = "run.rsnrun";
const lessonFileName = "lesson.lesson";

export class RunsPanel {
  private readonly checkChoice: HTMLSelectElement;
  private readonly checkResult: HTMLUListElement;
  private readonly checkVerdict: HTMLParagraphElement;
  private readonly fileInput: HTMLInputElement;
  private readonly buttons: HTMLButtonElement[] = [];
  private chosenByHand = false;

  constructor(
    section: HTMLElement,
    private readonly host: RunsHost,
  ) {
    const heading = element<HTMLHeadingElement>("h2", {
      id: "runs-heading",
      textContent: text.heading,
    });
    section.setAttribute("aria-labelledby", heading.id);
    const actions = element<HTMLDivElement>("div", { className: "runs-actions" });
    const button = (id: string, label: string, action: () => Promise<void>) => {
      const made = element<HTMLButtonElement>("button", {
        id,
        type: "button",
        textContent: label,
        disabled: true,
      });
      made.addEventListener("click", () => void this.guarded(action));
      actions.append(made);
      this.buttons.push(made);
      return made;
    };
    button("run-save", text.save, () => this.save());
    button("run-open", text.open, async () => this.fileInput.click());
    button("run-picture", text.picture, () => this.picture());
    button("run-csv", text.csv, () => this.csv());
    button("run-brian", text.brian, () => this.brian());
    button("run-link", text.copyLink, () => this.copyLink());
    this.fileInput = element<HTMLInputElement>("input", {
      id: "run-file-input",
      type: "file",
      accept: ".rsnrun,text/plain",
      hidden: true,
      tabIndex: -1,
    });
    this.fileInput.setAttribute("aria-hidden", "true");
    this.fileInput.addEventListener("change", () => {
      const file = this.fileInput.files?.[0];
      this.fileInput.value = "";
      if (file !== undefined) {
        void this.guarded(async () => this.host.play(await file.text(), file.name));
      }
    });
    const checkRow = element<HTMLDivElement>("div", { className: "runs-check" });
    const label = element<HTMLLabelElement>("label", {
      htmlFor: "run-check-lesson",
      textContent: text.checkLabel,
    });
    this.checkChoice = element<HTMLSelectElement>("select", { id: "run-check-lesson" });
    this.checkChoice.addEventListener("focus", () => this.refreshLessons());
    this.checkChoice.addEventListener("change", () => (this.chosenByHand = true));
    checkRow.append(label, this.checkChoice);
    const checkButton = element<HTMLButtonElement>("button", {
      id: "run-check",
      type: "button",
      textContent: text.check,
      disabled: true,
    });
    checkButton.addEventListener("click", () => void this.guarded(() => this.check()));
    this.buttons.push(checkButton);
    checkRow.append(checkButton);
    this.checkVerdict = element<HTMLParagraphElement>("p", {
      id: "run-check-verdict",
      className: "runs-verdict",
    });
    this.checkVerdict.setAttribute("aria-live", "polite");
    this.checkResult = element<HTMLUListElement>("ul", {
      id: "run-check-result",
      className: "runs-result",
    });
    const dropHint = element<HTMLParagraphElement>("p", {
      className: "runs-drop",
      textContent: text.dropped,
    });
    section.replaceChildren(
      heading,
      actions,
      this.fileInput,
      checkRow,
      this.checkVerdict,
      this.checkResult,
      dropHint,
    );
    this.acceptDrops();
  }

  enable(): void {
    for (const made of this.buttons) {
      made.disabled = false;
    }
    this.refreshLessons();
  }

  // The lessons to check against: the built-in ones and the one open, kept chosen.
  refreshLessons(): void {
    const lessons = this.host.lessons();
    const open = this.host.openLessonName();
    const chosen = this.chosenByHand || open === null ? this.checkChoice.value : open;
    this.checkChoice.replaceChildren(
      ...lessons.map((lesson) => new Option(lesson.label, lesson.name)),
    );
    if (lessons.some((lesson) => lesson.name === chosen)) {
      this.checkChoice.value = chosen;
    }
  }

  private async guarded(action: () => Promise<void>): Promise<void> {
    try {
      await action();
    } catch (error) {
      this.host.announce(reasonOf(error));
    }
  }

  // The latest run as a run file; none before its first step.
  private async keptRun(): Promise<string> {
    try {
      return await this.host.run().runFileText();
    } catch {
      throw new Error(text.noRun);
    }
  }

  private async save(): Promise<void> {
    download(new Blob([await this.keptRun()], { type: "application/x-rsneuron-run" }), runFileName);
    this.host.announce(text.saved(runFileName));
  }

  // The CSV of the kept run is the simulator's replay of its file: the same bytes, by the same code.
  private async csv(): Promise<void> {
    const result = await this.host.client.runSimulator(["--replay", runFileName], {
      [runFileName]: await this.keptRun(),
    });
    if (result.exitCode !== 0) {
      throw new Error(text.failed(new TextDecoder().decode(result.stderr).trim()));
    }
    download(
      new Blob([result.stdout as Uint8Array<ArrayBuffer>], { type: "text/csv" }),
      "rsneuron-run.csv",
    );
    this.host.announce(text.saved("rsneuron-run.csv"));
  }

  private async brian(): Promise<void> {
    await this.keptRun();
    let script: string;
    try {
      script = await this.host.run().brianScript();
    } catch (error) {
      throw new Error(text.notExported(reasonOf(error)));
    }
    download(new Blob([script], { type: "text/x-python" }), "rsneuron_run.py");
    this.host.announce(text.saved("rsneuron_run.py"));
  }

  private async picture(): Promise<void> {
    const blob = await new Promise<Blob | null>((done) =>
      this.host.chart.toBlob(done, "image/png"),
    );
    if (blob === null) {
      throw new Error(text.failed("the chart could not be drawn as PNG"));
    }
    download(blob, "rsneuron.png");
    this.host.announce(text.saved("rsneuron.png"));
  }

  private async copyLink(): Promise<void> {
    const address = await this.host.runLink(await this.keptRun());
    try {
      await navigator.clipboard.writeText(address);
      this.host.announce(text.linkCopied);
    } catch {
      this.host.announce(text.linkInAddress);
    }
  }

  // rsneuron-sim --check LESSON RUN on the kept run: its lines and its verdict by exit code.
  private async check(): Promise<void> {
    this.refreshLessons();
    const lesson = this.host.lessons().find((each) => each.name === this.checkChoice.value);
    if (lesson === undefined) {
      return;
    }
    const run = await this.keptRun();
    const result = await this.host.client.runSimulator(["--check", lessonFileName, runFileName], {
      [lessonFileName]: lesson.text,
      [runFileName]: run,
    });
    const lines = new TextDecoder()
      .decode(result.exitCode === 2 ? result.stderr : result.stdout)
      .split("\n")
      .filter((line) => line !== "");
    this.checkResult.replaceChildren(...lines.map((line) => element("li", { textContent: line })));
    this.checkVerdict.textContent =
      result.exitCode === 0
        ? text.checkAllMet
        : result.exitCode === 3
          ? text.checkNotMet
          : text.checkRefused;
    this.checkVerdict.dataset.exitCode = String(result.exitCode);
  }

  // A run file or a lesson file dropped anywhere on the page, known by its first line.
  private acceptDrops(): void {
    document.addEventListener("dragover", (event) => {
      if (event.dataTransfer?.types.includes("Files")) {
        event.preventDefault();
        event.dataTransfer.dropEffect = "copy";
      }
    });
    document.addEventListener("drop", (event) => {
      const file = event.dataTransfer?.files[0];
      if (file === undefined) {
        return;
      }
      event.preventDefault();
      void this.guarded(async () => {
        const content = await file.text();
        const kind = firstRecord(content);
        if (kind.startsWith("rsneuron-lesson,")) {
          await this.host.openLesson(file.name, content);
        } else if (kind.startsWith("rsneuron-run,")) {
          await this.host.play(content, file.name);
        } else {
          throw new Error(text.notOurs(file.name));
        }
      });
    });
  }
}

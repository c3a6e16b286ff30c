// The Lesson panel: a lesson's pages one at a time with Back and Next, each page's text, its
// question (choices or a number) with its hint after a wrong answer, and its tasks judged on the
// run since its last Start. Showing a page sets the page up as the desktop's Lesson window does:
// a run going on stops, the page's neuron at rest, its slider range and current, its protocol
// and its locks; closing the lesson takes the locks, the range, the protocol and the page away.
// How far each lesson got (the last page shown, the pages whose tasks were all met) is kept in
// the browser's localStorage.
import builtinLessons from "builtin-lessons";
import type { CoreClient, CoreRun, Lesson, LessonCheck, LessonPage } from "../core/client";
import { messages } from "./messages";

const text = messages.lessons;

// What a page sets up, as the core read it.
export type PageSetUp = LessonPage["setup"];

// The controls a page locks.
export interface Locks {
  slider: boolean;
  cell: boolean;
  parameters: boolean;
  protocol: boolean;
}

export const noLocks: Locks = { slider: false, cell: false, parameters: false, protocol: false };

// What the panel needs of the page.
export interface LessonHost {
  client: CoreClient;
  run(): CoreRun;
  // A run going on stops; the page's neuron at rest, its range, current and protocol.
  setUp(setUp: PageSetUp): Promise<void>;
  // The lesson closed: the class's own range, no page protocol.
  takeDown(setUp: PageSetUp): Promise<void>;
  lock(locks: Locks, reason: string): void;
  // The views a page names ("phase", "fi", "bifurcation", "neuron", "protocol").
  openViews(views: string[]): void;
  announce(text: string): void;
}

// An open lesson: its text (what the core checks against) and how it is known in the progress.
export interface OpenLesson {
  key: string; // "builtin/01-rest.lesson" or "file/NAME"
  name: string; // the file's name
  text: string;
  lesson: Lesson;
}

interface Progress {
  page: number; // from 0
  done: number[];
}

const storagePrefix = "rsneuron.lesson.";
// The lesson open last, opened again when the page is next opened without a link.
const openKey = "rsneuron.lesson-open";
// Between two checks of the tasks at least this long, and four times the last check's time: a
// check replays the run since its Start.
const leastCheckInterval = 250;

function element<T extends HTMLElement>(tag: string, props: Partial<T> = {}): T {
  return Object.assign(document.createElement(tag), props) as T;
}

// A line of page text with *emphasis*, as DOM nodes (never as HTML).
function emphasised(line: string): Node[] {
  const nodes: Node[] = [];
  line.split("*").forEach((part, i) => {
    if (part === "") {
      return;
    }
    nodes.push(i % 2 === 1 ? element("em", { textContent: part }) : document.createTextNode(part));
  });
  return nodes;
}

// Paragraphs and "- " list items.
function pageText(lines: string[]): Node[] {
  const nodes: Node[] = [];
  let list: HTMLUListElement | null = null;
  for (const line of lines) {
    if (line.startsWith("- ")) {
      list ??= nodes[nodes.push(element<HTMLUListElement>("ul")) - 1] as HTMLUListElement;
      const item = element("li");
      item.append(...emphasised(line.slice(2)));
      list.append(item);
    } else {
      list = null;
      const paragraph = element("p");
      paragraph.append(...emphasised(line));
      nodes.push(paragraph);
    }
  }
  return nodes;
}

// A browser that keeps nothing (private mode, full storage) keeps no progress.
function keep(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // nothing kept
  }
}

function forget(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing kept
  }
}

function loadProgress(key: string, pages: number): Progress {
  try {
    const kept = JSON.parse(localStorage.getItem(storagePrefix + key) ?? "null") as unknown;
    if (typeof kept === "object" && kept !== null) {
      const { page, done } = kept as Record<string, unknown>;
      const valid = (n: unknown): n is number =>
        Number.isInteger(n) && (n as number) >= 0 && (n as number) < pages;
      return { page: valid(page) ? page : 0, done: Array.isArray(done) ? done.filter(valid) : [] };
    }
  } catch {
    // Progress that cannot be read is no progress.
  }
  return { page: 0, done: [] };
}

export class LessonPanel {
  private readonly choice: HTMLSelectElement;
  private readonly fileInput: HTMLInputElement;
  private readonly openButton: HTMLButtonElement;
  private readonly fileButton: HTMLButtonElement;
  private readonly closeButton: HTMLButtonElement;
  private readonly body: HTMLDivElement;
  private readonly title: HTMLHeadingElement;
  private readonly pageLabel: HTMLParagraphElement;
  private readonly pageBody: HTMLDivElement;
  private readonly question: HTMLFieldSetElement;
  private readonly tasks: HTMLUListElement;
  private readonly tasksBox: HTMLDivElement;
  private readonly back: HTMLButtonElement;
  private readonly next: HTMLButtonElement;
  private readonly end: HTMLParagraphElement;
  private readonly refusal: HTMLParagraphElement;
  private builtins: OpenLesson[] = [];
  private queue: Promise<void> = Promise.resolve();
  private open: OpenLesson | null = null;
  private page = 0;
  private progress: Progress = { page: 0, done: [] };
  private met: boolean[] = [];
  private stepsOnPage = false; // the page's run has made a step
  private checking = false;
  private checkDue = false;
  private lastCheck = 0;
  private checkCost = 0;

  constructor(
    section: HTMLElement,
    private readonly host: LessonHost,
  ) {
    const heading = element<HTMLHeadingElement>("h2", {
      id: "lesson-heading",
      textContent: text.heading,
    });
    section.setAttribute("aria-labelledby", heading.id);
    const chooser = element<HTMLDivElement>("div", { className: "lesson-chooser" });
    const label = element<HTMLLabelElement>("label", {
      htmlFor: "lesson-choice",
      textContent: text.builtin,
    });
    this.choice = element<HTMLSelectElement>("select", { id: "lesson-choice" });
    this.openButton = element<HTMLButtonElement>("button", {
      id: "lesson-open",
      type: "button",
      textContent: text.open,
    });
    this.fileButton = element<HTMLButtonElement>("button", {
      id: "lesson-file",
      type: "button",
      textContent: text.openFile,
    });
    this.fileInput = element<HTMLInputElement>("input", {
      id: "lesson-file-input",
      type: "file",
      accept: ".lesson,text/plain",
      hidden: true,
      tabIndex: -1,
    });
    this.fileInput.setAttribute("aria-hidden", "true");
    this.closeButton = element<HTMLButtonElement>("button", {
      id: "lesson-close",
      type: "button",
      textContent: text.close,
      disabled: true,
    });
    chooser.append(
      label,
      this.choice,
      this.openButton,
      this.fileButton,
      this.closeButton,
      this.fileInput,
    );
    this.refusal = element<HTMLParagraphElement>("p", {
      id: "lesson-refusal",
      className: "refusal",
    });
    this.refusal.setAttribute("role", "alert");

    this.body = element<HTMLDivElement>("div", { id: "lesson-body", hidden: true });
    this.title = element<HTMLHeadingElement>("h3", { id: "lesson-title" });
    this.pageLabel = element<HTMLParagraphElement>("p", {
      id: "lesson-page",
      className: "lesson-page",
    });
    this.pageBody = element<HTMLDivElement>("div", { id: "lesson-text", className: "lesson-text" });
    this.question = element<HTMLFieldSetElement>("fieldset", {
      id: "lesson-question",
      className: "lesson-question",
    });
    this.tasksBox = element<HTMLDivElement>("div", { className: "lesson-tasks" });
    const tasksHeading = element<HTMLHeadingElement>("h4", {
      id: "lesson-tasks-heading",
      textContent: text.tasks,
    });
    this.tasks = element<HTMLUListElement>("ul", { id: "lesson-tasks" });
    this.tasks.setAttribute("aria-labelledby", tasksHeading.id);
    this.tasksBox.append(tasksHeading, this.tasks);
    const navigation = element<HTMLDivElement>("div", { className: "lesson-navigation" });
    navigation.setAttribute("role", "group");
    navigation.setAttribute("aria-label", text.pages);
    this.back = element<HTMLButtonElement>("button", {
      id: "lesson-back",
      type: "button",
      textContent: text.back,
    });
    this.next = element<HTMLButtonElement>("button", {
      id: "lesson-next",
      type: "button",
      textContent: text.next,
    });
    this.end = element<HTMLParagraphElement>("p", {
      id: "lesson-end",
      className: "lesson-end",
      textContent: text.lastPage,
      hidden: true,
    });
    navigation.append(this.back, this.next, this.end);
    this.body.append(
      this.title,
      this.pageLabel,
      this.pageBody,
      this.question,
      this.tasksBox,
      navigation,
    );
    section.replaceChildren(heading, chooser, this.refusal, this.body);

    this.openButton.addEventListener("click", () => void this.openBuiltin(this.choice.value));
    this.fileButton.addEventListener("click", () => this.fileInput.click());
    this.fileInput.addEventListener("change", () => {
      const file = this.fileInput.files?.[0];
      this.fileInput.value = "";
      if (file !== undefined) {
        void file.text().then((content) => this.openText(file.name, content));
      }
    });
    this.closeButton.addEventListener("click", () => void this.close());
    this.back.addEventListener("click", () => void this.showPage((page) => page - 1));
    this.next.addEventListener("click", () => void this.showPage((page) => page + 1));
  }

  // The built-in lessons, read by the core, listed by their titles.
  async load(): Promise<void> {
    for (const { name, text: content } of builtinLessons) {
      try {
        const lesson = await this.host.client.readLesson(content);
        this.builtins.push({ key: `builtin/${name}`, name, text: content, lesson });
      } catch {
        // A built-in lesson the reader refuses is a fault of the build; its tests say so.
      }
    }
    for (const lesson of this.builtins) {
      this.choice.add(new Option(lesson.lesson.title, lesson.name));
    }
  }

  builtinLessons(): readonly OpenLesson[] {
    return this.builtins;
  }
  opened(): OpenLesson | null {
    return this.open;
  }
  pageIndex(): number {
    return this.page;
  }

  async openBuiltin(name: string, page?: number): Promise<void> {
    const found = this.builtins.find((lesson) => lesson.name === name);
    if (found === undefined) {
      throw new Error(text.noSuchBuiltin(name));
    }
    this.choice.value = name;
    await this.show(found, page);
  }

  // A lesson file's text: read by the core, refused whole with its line and reason.
  async openText(name: string, content: string, page?: number): Promise<boolean> {
    let lesson: Lesson;
    try {
      lesson = await this.readLesson(name, content);
    } catch (error) {
      const reason = error instanceof Error ? error.message : String(error);
      this.refusal.textContent = reason;
      this.host.announce(reason);
      return false;
    }
    await this.show({ key: `file/${name}`, name, text: content, lesson }, page);
    return true;
  }

  // Reads a lesson's text, or throws the refusal in words: "NAME is not a lesson ...: line L: ...".
  async readLesson(name: string, content: string): Promise<Lesson> {
    try {
      const lesson = await this.host.client.readLesson(content);
      if (lesson.pages.length === 0) {
        throw new Error(text.noPages);
      }
      return lesson;
    } catch (error) {
      throw new Error(text.refused(name, error instanceof Error ? error.message : String(error)));
    }
  }

  // Opens a lesson on a page (from 0), or on its last page shown.
  show(lesson: OpenLesson, page?: number): Promise<void> {
    return this.serial(() => this.showNow(lesson, page));
  }

  private async showNow(lesson: OpenLesson, page?: number): Promise<void> {
    this.refusal.textContent = "";
    this.open = lesson;
    this.progress = loadProgress(lesson.key, lesson.lesson.pages.length);
    this.body.hidden = false;
    this.closeButton.disabled = false;
    this.title.textContent = lesson.lesson.title;
    if (lesson.key.startsWith("builtin/")) {
      this.choice.value = lesson.name;
    }
    keep(
      openKey,
      JSON.stringify(
        lesson.key.startsWith("builtin/")
          ? { key: lesson.key, name: lesson.name }
          : { key: lesson.key, name: lesson.name, text: lesson.text },
      ),
    );
    await this.showPageNow(page ?? this.progress.page);
    this.host.announce(text.opened(lesson.lesson.title));
  }

  // The lesson open when the page was last left, on its last page shown; nothing when it is
  // gone or cannot be read any more.
  async reopen(): Promise<void> {
    try {
      const kept = JSON.parse(localStorage.getItem(openKey) ?? "null") as unknown;
      if (typeof kept !== "object" || kept === null) {
        return;
      }
      const { key, name, text: content } = kept as Record<string, unknown>;
      if (typeof key !== "string" || typeof name !== "string") {
        return;
      }
      const builtin = this.builtins.find((lesson) => lesson.key === key);
      if (builtin !== undefined) {
        await this.show(builtin);
      } else if (typeof content === "string" && key === `file/${name}`) {
        await this.show({ key, name, text: content, lesson: await this.readLesson(name, content) });
      }
    } catch {
      // A lesson that cannot be read any more: the page opens without it.
    }
  }

  close(): Promise<void> {
    return this.serial(() => this.closeNow());
  }

  private async closeNow(): Promise<void> {
    const open = this.open;
    if (open === null) {
      return;
    }
    const setUp = open.lesson.pages[this.page].setup;
    this.open = null;
    forget(openKey);
    this.host.lock(noLocks, "");
    await this.host.takeDown(setUp);
    await this.host.run().clearLessonPage();
    this.body.hidden = true;
    this.closeButton.disabled = true;
    this.host.announce(text.closed);
    this.openButton.focus();
  }

  // Pages are shown one after the other: a press of Next while a page is still being set up
  // waits for it, and moves on from the page it set up.
  showPage(index: number | ((page: number) => number)): Promise<void> {
    return this.serial(() =>
      this.showPageNow(typeof index === "number" ? index : index(this.page)),
    );
  }

  private serial(task: () => Promise<void>): Promise<void> {
    const done = this.queue.then(task);
    this.queue = done.catch(() => undefined);
    return done;
  }

  private async showPageNow(index: number): Promise<void> {
    const open = this.open;
    if (open === null) {
      return;
    }
    const pages = open.lesson.pages;
    this.page = Math.min(Math.max(index, 0), pages.length - 1);
    const shown = pages[this.page];
    const last = this.page + 1 === pages.length;
    // The whole page is shown at once, so that nothing moves under the pointer afterwards.
    this.pageLabel.textContent = text.pageOf(this.page + 1, pages.length, shown.title);
    this.pageBody.replaceChildren(...pageText(shown.text));
    this.back.disabled = this.page === 0;
    this.next.disabled = last;
    this.end.hidden = !last;
    this.stepsOnPage = false;
    this.met = shown.tasks.map(() => false);
    this.showQuestion(shown);
    this.showTasks(null);
    // Back or Next gone disabled under the focus: it moves to the other one.
    if (document.activeElement instanceof HTMLButtonElement && document.activeElement.disabled) {
      (last ? this.back : this.next).focus();
    }
    await this.host.setUp(shown.setup);
    this.host.openViews(shown.setup.views);
    const reason =
      shown.setup.locked.length > 0 ? text.lockedBy(open.lesson.title, this.page + 1) : "";
    this.host.lock(
      {
        slider: shown.setup.locked.includes("slider"),
        cell: shown.setup.locked.includes("cell"),
        parameters: shown.setup.locked.includes("parameters"),
        protocol: shown.setup.locked.includes("protocol"),
      },
      reason,
    );
    // A run kept from now names this page, so that it can be checked against its tasks.
    await this.host.run().setLessonPage(open.lesson.title, this.page + 1);
    // Steps of the run the set-up stopped are not the page's.
    this.stepsOnPage = false;
    this.showTasks(null);
    this.progress.page = this.page;
    this.saveProgress();
  }

  // The run has started again (Start): its tasks are judged from here.
  runStarted(): void {
    this.stepsOnPage = false;
    if (this.open !== null) {
      this.showTasks(null);
    }
  }

  // Steps taken: the tasks are judged again, at most every so often.
  stepped(): void {
    if (this.open === null) {
      return;
    }
    this.stepsOnPage = true;
    this.checkDue = true;
    void this.check();
  }

  // The page's run changed under the panel (a run file played): judged anew.
  runReplaced(): void {
    this.stepsOnPage = false;
  }

  private async check(): Promise<void> {
    const open = this.open;
    if (open === null || this.checking || !this.checkDue) {
      return;
    }
    const wait =
      Math.max(leastCheckInterval, 4 * this.checkCost) - (performance.now() - this.lastCheck);
    if (wait > 0) {
      this.checking = true;
      setTimeout(() => {
        this.checking = false;
        void this.check();
      }, wait);
      return;
    }
    this.checking = true;
    this.checkDue = false;
    const page = this.page;
    const started = performance.now();
    try {
      const verdicts = await this.host.run().checkLesson(open.text, page + 1);
      if (this.open === open && this.page === page && this.stepsOnPage) {
        this.showTasks(verdicts);
      }
    } catch {
      // A run that faulted has no verdict; the page says so in its status.
    } finally {
      this.lastCheck = performance.now();
      this.checkCost = this.lastCheck - started;
      this.checking = false;
    }
    if (this.checkDue) {
      void this.check();
    }
  }

  private showQuestion(shown: LessonPage): void {
    const question = shown.question;
    this.question.replaceChildren();
    this.question.hidden = question === undefined;
    if (question === undefined) {
      return;
    }
    const legend = element("legend", { textContent: question.text });
    const answerText = element<HTMLParagraphElement>("p", {
      id: "lesson-answer-text",
      className: "lesson-answer",
    });
    const hint = element<HTMLParagraphElement>("p", {
      id: "lesson-hint",
      className: "lesson-hint",
      hidden: true,
    });
    const answer = element<HTMLButtonElement>("button", {
      id: "lesson-answer",
      type: "button",
      textContent: text.answer,
    });
    this.question.append(legend);
    const radios: HTMLInputElement[] = [];
    question.choices.forEach((choice, i) => {
      const row = element<HTMLLabelElement>("label", { className: "lesson-choice" });
      const radio = element<HTMLInputElement>("input", {
        type: "radio",
        name: "lesson-choice",
        value: String(i),
        id: `lesson-choice-${i}`,
      });
      row.append(radio, document.createTextNode(` ${choice}`));
      radios.push(radio);
      this.question.append(row);
    });
    let number: HTMLInputElement | null = null;
    if (question.number !== null) {
      const label = element<HTMLLabelElement>("label", {
        htmlFor: "lesson-number",
        textContent: text.yourNumber,
      });
      number = element<HTMLInputElement>("input", {
        id: "lesson-number",
        type: "text",
        inputMode: "decimal",
        autocomplete: "off",
        spellcheck: false,
      });
      number.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
          answer.click();
        }
      });
      this.question.append(label, number);
    }
    this.question.append(answer, answerText, hint);
    answer.addEventListener("click", () => {
      let given: string;
      let right: boolean;
      hint.hidden = true;
      hint.textContent = "";
      if (number !== null && question.number !== null) {
        const typed = number.value.trim();
        const value = Number(typed);
        if (typed === "" || !Number.isFinite(value)) {
          answerText.textContent = text.typeNumber;
          this.host.announce(answerText.textContent);
          return;
        }
        given = typed;
        right = Math.abs(value - question.number) <= question.tolerance;
      } else {
        const chosen = radios.findIndex((radio) => radio.checked);
        if (chosen < 0) {
          answerText.textContent = text.chooseFirst;
          this.host.announce(answerText.textContent);
          return;
        }
        given = question.choices[chosen];
        right = question.correct.includes(chosen);
      }
      answerText.textContent = text.yourAnswer(given, right);
      if (!right && question.hint !== "") {
        hint.textContent = text.hint(question.hint);
        hint.hidden = false;
      }
      this.host.announce(answerText.textContent + (hint.hidden ? "" : ` ${hint.textContent}`));
    });
  }

  // Each task as met or not yet, with its figure; before the page's first step nothing is met.
  private showTasks(check: LessonCheck | null): void {
    const open = this.open;
    if (open === null) {
      return;
    }
    const tasks = open.lesson.pages[this.page].tasks;
    this.tasksBox.hidden = tasks.length === 0;
    while (this.tasks.children.length > tasks.length) {
      this.tasks.lastElementChild?.remove();
    }
    while (this.tasks.children.length < tasks.length) {
      this.tasks.append(element("li", { className: "lesson-task" }));
    }
    const newlyMet: string[] = [];
    tasks.forEach((task, i) => {
      const verdict = check?.tasks[i];
      const met = verdict !== undefined && verdict.met && this.stepsOnPage;
      const figure =
        verdict === undefined ? text.noFigure : figureText(verdict.measure, verdict.figure);
      const item = this.tasks.children[i] as HTMLLIElement;
      const shown = text.task(met, task.text, figure);
      if (item.textContent !== shown) {
        item.textContent = shown;
      }
      item.dataset.met = String(met);
      if (met && !this.met[i]) {
        newlyMet.push(task.text);
      }
      this.met[i] = met;
    });
    if (newlyMet.length === 0) {
      return;
    }
    let told = text.taskMet(newlyMet);
    if (this.met.every((met) => met)) {
      if (!this.progress.done.includes(this.page)) {
        this.progress.done.push(this.page);
        this.saveProgress();
      }
      told += ` ${text.pageMet}`;
      if (this.page + 1 === open.lesson.pages.length) {
        told += ` ${text.complete}`;
      }
    }
    this.host.announce(told);
  }

  // Pages whose tasks were all met, as kept.
  donePages(): number[] {
    return [...this.progress.done].sort((x, y) => x - y);
  }

  private saveProgress(): void {
    if (this.open === null) {
      return;
    }
    keep(storagePrefix + this.open.key, JSON.stringify(this.progress));
  }
}

// A task's figure as the page shows it: a current as the slider's value box shows it, to
// 0.1 pA ("0.0 pA", not the float's "1.49012e-06 pA"); anything else as measured.
function figureText(measure: string, figure: string): string {
  if (measure === "current") {
    const value = Number.parseFloat(figure);
    if (Number.isFinite(value)) {
      return messages.picoampere(value);
    }
  }
  return figure;
}

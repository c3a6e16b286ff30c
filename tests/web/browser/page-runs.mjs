// The page's Lesson and Runs panels and its links (web/page/, built into BUILD_WEB/site/) in
// headless Chromium, worked as a person works them, against the native simulator:
// - a built-in lesson's page: its tasks "Not yet" before the run and while the current is off
//   target, "Met" once the run meets them; the run saved and checked in the page with the same
//   lines and exit code as `rsneuron-sim --check` on the saved file;
// - the saved run replayed by `rsneuron-sim --replay` gives the page's Export data byte for byte;
//   opened again in the page it plays to the end with every sample's bits those of that CSV;
// - links: a lesson page restored (made apart from the page, and Copy link's own address), a
//   run played to the same bits, a link of version 1 still read, damaged ones refused with
//   nothing applied; a lesson file with a mistake refused with the native reader's line and
//   reason; a lesson file dropped on the page opens.
// With --screenshots DIR it also takes the pictures of the Lesson panel for the docs.
//   node tests/web/browser/page-runs.mjs NATIVE_SIM [BUILD_WEB] [--screenshots DIR]
import { execFileSync, spawnSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";
import { parseFloat32Bits } from "./exact-float.mjs";
import { build } from "esbuild";
import { layoutSizes, noSidewaysScroll, startChromium } from "./chromium.mjs";
import { check, endChecks, testArguments } from "./checks.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, "../../..");
const { positional, shotsDir } = testArguments();
const native = resolve(positional[0] ?? "");
const site = join(resolve(positional[1] ?? join(source, "build-web")), "site");
if (!existsSync(native) || !existsSync(join(site, "page.js"))) {
  console.error(
    "usage: page-runs.mjs NATIVE_SIM [BUILD_WEB] (with BUILD_WEB/site built: tools/web.sh build)",
  );
  process.exit(2);
}
const lessons = join(source, "lesson/builtin");
const work = mkdtempSync(join(tmpdir(), "rsneuron-page-runs-"));
const downloads = join(work, "downloads");
mkdirSync(downloads);

function simulator(args) {
  const result = spawnSync(native, args, { cwd: work });
  return { stdout: result.stdout, stderr: result.stderr.toString(), status: result.status };
}

const fragment = (setUp) =>
  `#setup=${deflateRawSync(Buffer.from(JSON.stringify(setUp))).toString("base64url")}`;
const base = { cell: "rs", params: {}, position: 143, span: 1000, protocol: "", views: [] };

// Every advance the page's core answers, its v, u and current as float bits: the page's worker
// messages are listened to, not changed.
function listenToSamples() {
  window.rsnSamples = [];
  const Original = window.Worker;
  window.Worker = class extends Original {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        const result = event.data?.result;
        if (result && result.v instanceof Float32Array && typeof result.steps === "number") {
          const bits = (array) =>
            Array.from(new Uint32Array(array.buffer, array.byteOffset, array.length));
          window.rsnSamples.push({
            v: bits(result.v),
            u: bits(result.u),
            current: bits(result.current),
          });
        }
      });
    }
  };
}

async function openPage(browser, url, errors) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("request", (request) => {
    if (!request.url().startsWith(`${url.origin}/`) && !/^(data|blob):/.test(request.url())) {
      errors.push(`a request to ${request.url()}`);
    }
  });
  await page.evaluateOnNewDocument(listenToSamples);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(url.href);
  await page.waitForFunction("document.documentElement.dataset.ready === 'true'", {
    timeout: 60000,
  });
  return page;
}

// A download the page makes: its bytes, once the browser has written it whole.
async function downloaded(page, button, name) {
  rmSync(join(downloads, name), { force: true });
  await page.click(button);
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    const names = readdirSync(downloads);
    if (names.includes(name) && !names.some((each) => each.endsWith(".crdownload"))) {
      return readFileSync(join(downloads, name));
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`${name} was not downloaded`);
}

const status = (page) => page.$eval("#status", (p) => p.textContent);
const tasks = (page) =>
  page.$$eval("#lesson-tasks li", (all) =>
    all.map((li) => ({ met: li.dataset.met === "true", text: li.textContent })),
  );
const sliderText = (page) =>
  page.$eval("#current", (input) => input.getAttribute("aria-valuetext"));

// The CSV's step,I,v,u as float bits, against the samples the page received.
function compareWithCsv(csv, samples) {
  const lines = csv.toString().trim().split("\n").slice(1);
  const v = samples.flatMap((s) => s.v);
  const u = samples.flatMap((s) => s.u);
  const current = samples.flatMap((s) => s.current);
  const problems = [];
  if (v.length !== lines.length)
    problems.push(`${v.length} samples played, the CSV has ${lines.length} steps`);
  for (let i = 0; i < Math.min(lines.length, v.length) && problems.length < 3; ++i) {
    const [, I, vText, uText] = lines[i].split(",");
    const want = [parseFloat32Bits(I), parseFloat32Bits(vText), parseFloat32Bits(uText)];
    if (want[0] !== current[i] || want[1] !== v[i] || want[2] !== u[i])
      problems.push(`step ${i + 1} differs from "${lines[i]}"`);
  }
  return problems;
}

async function playedToEnd(page) {
  await page.waitForFunction(
    () => document.getElementById("status").textContent === "The run has played to its end.",
    { timeout: 120000, polling: 100 },
  );
}

// Lesson 1, page 1: hold 20 to 50 pA without a spike and let v settle above -59 mV.
async function lessonMet(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  await page.select("#lesson-choice", "01-rest.lesson");
  await page.click("#lesson-open");
  await page.waitForFunction(
    () => document.getElementById("lesson-page").textContent === "Page 1 of 2: A neuron at rest",
  );
  // The lesson says it is open once the page is set up.
  await page.waitForFunction(
    () =>
      document.getElementById("status").textContent ===
      "The lesson “Rest, and the current that ends it” is open.",
  );
  if ((await sliderText(page)) !== "0.0 pA")
    problems.push(`the page's current 0 shows as ${await sliderText(page)}`);
  const before = await tasks(page);
  if (before.length !== 3 || before.some((task) => task.met || !task.text.startsWith("Not yet")))
    problems.push(`before the run: ${JSON.stringify(before)}`);
  await page.select("#pace", "10");
  await page.click("#start");
  // At 0 pA the neuron rests without spiking: that task is met, the current's is not.
  await page.waitForFunction(
    () => document.querySelectorAll("#lesson-tasks li")[1]?.dataset.met === "true",
    { timeout: 60000, polling: 100 },
  );
  const atZero = await tasks(page);
  if (atZero[0].met) problems.push(`the current's task is met at 0 pA: ${atZero[0].text}`);
  // Home, then four pages up: 400 of the 1000 positions of 0..70 pA, 28 pA; the rest rises to
  // about -57.2 mV (0.7 x^2 - 12 x + 28 = 0 for x = v + 60).
  await page.focus("#current");
  await page.keyboard.press("Home");
  for (let i = 0; i < 4; ++i) await page.keyboard.press("PageUp");
  if ((await sliderText(page)) !== "28.0 pA")
    problems.push(`four pages up give ${await sliderText(page)}`);
  await page.waitForFunction(
    () =>
      [...document.querySelectorAll("#lesson-tasks li")].every((li) => li.dataset.met === "true"),
    { timeout: 120000, polling: 100 },
  );
  const said = await status(page);
  if (!said.includes("Every task of this page is met."))
    problems.push(`the live region says "${said}"`);
  await page.click("#stop");
  await page.waitForFunction(() => document.getElementById("status").textContent === "Stopped.");
  const kept = await page.evaluate(() =>
    localStorage.getItem("rsneuron.lesson.builtin/01-rest.lesson"),
  );
  if (kept !== JSON.stringify({ page: 0, done: [0] })) problems.push(`the browser keeps ${kept}`);
  check(
    "lesson 1, page 1: not yet before the run and at 0 pA, met at 28 pA, kept as done",
    problems,
  );

  // The run saved, and checked in the page as the native simulator checks the saved file.
  const run = await downloaded(page, "#run-save", "run.rsnrun");
  writeFileSync(join(work, "lesson-run.rsnrun"), run);
  const header = run.toString().split("\n").slice(0, 2).join("\n");
  check(
    "the saved run names its lesson page",
    header === "rsneuron-run,3\nlesson,1,Rest, and the current that ends it"
      ? []
      : [`it begins "${header}"`],
  );
  for (const [lesson, label] of [
    ["01-rest.lesson", "met"],
    ["06-rebound.lesson", "refused: another lesson"],
  ]) {
    const expected = simulator(["--check", join(lessons, lesson), "lesson-run.rsnrun"]);
    await page.select("#run-check-lesson", `builtin/${lesson}`);
    await page.$eval("#run-check-verdict", (p) => (p.dataset.exitCode = ""));
    await page.click("#run-check");
    await page.waitForFunction(
      () => document.getElementById("run-check-verdict").dataset.exitCode !== "",
    );
    const shown = await page.evaluate(() => ({
      code: Number(document.getElementById("run-check-verdict").dataset.exitCode),
      lines: [...document.querySelectorAll("#run-check-result li")].map((li) => li.textContent),
    }));
    const nativeLines = (expected.status === 2 ? expected.stderr : expected.stdout.toString())
      .split("\n")
      .filter((line) => line !== "")
      .map((line) =>
        line
          .replace(join(lessons, lesson), "lesson.lesson")
          .replace("lesson-run.rsnrun", "run.rsnrun"),
      );
    const checked = [];
    if (shown.code !== expected.status)
      checked.push(`exit code ${shown.code}, natively ${expected.status}`);
    if (shown.lines.join("\n") !== nativeLines.join("\n"))
      checked.push(`lines ${JSON.stringify(shown.lines)}, natively ${JSON.stringify(nativeLines)}`);
    if (lesson === "01-rest.lesson" && expected.status !== 0)
      checked.push(`natively not met: ${expected.stdout}`);
    check(`the kept run checked against ${lesson} (${label}) as rsneuron-sim --check`, checked);
  }

  // Export data is the native replay of the saved file, byte for byte.
  const csv = await downloaded(page, "#run-csv", "rsneuron-run.csv");
  const replayed = simulator(["--replay", "lesson-run.rsnrun"]).stdout;
  check(
    "Export data is rsneuron-sim --replay of the saved file, byte for byte",
    Buffer.compare(csv, replayed) === 0 ? [] : [`${csv.length} bytes, natively ${replayed.length}`],
  );

  // The Brian 2 script is the native export's.
  const script = await downloaded(page, "#run-brian", "rsneuron_run.py");
  simulator(["--replay", "lesson-run.rsnrun", "--export-brian2", "native.py"]);
  check(
    "Export to Brian 2 is rsneuron-sim --export-brian2's script",
    Buffer.compare(script, readFileSync(join(work, "native.py"))) === 0
      ? []
      : ["the scripts differ"],
  );

  const picture = await downloaded(page, "#run-picture", "rsneuron.png");
  check(
    "Save picture gives a PNG",
    picture.subarray(1, 4).toString() === "PNG" ? [] : ["not a PNG"],
  );

  // The saved file opened again plays to its end, the slider moving by itself to 28 pA.
  await page.evaluate(() => (window.rsnSamples = []));
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#run-open")]);
  await chooser.accept([join(work, "lesson-run.rsnrun")]);
  await page.waitForFunction(() => document.getElementById("current").disabled);
  const startsAt = await sliderText(page);
  await playedToEnd(page);
  const played = await page.evaluate(() => window.rsnSamples);
  const replay = [...compareWithCsv(replayed, played)];
  if (startsAt !== "0.0 pA") replay.push(`the slider starts the played run at ${startsAt}`);
  if ((await sliderText(page)) !== "28.0 pA")
    replay.push(`the slider ends the played run at ${await sliderText(page)}`);
  if (await page.$eval("#current", (input) => input.disabled))
    replay.push("the slider stays disabled after the run");
  check("the saved file opened again plays back to the bits of rsneuron-sim --replay", replay);

  // Copy link to this run: the address opened in another page plays the same bits.
  await page.click("#run-link");
  await page.waitForFunction(() => location.hash.startsWith("#setup="));
  const address = await page.evaluate(() => location.href);
  await page.close();
  const again = await openPage(browser, new URL(address), errors);
  await playedToEnd(again);
  check(
    "Copy link to this run opens a page that plays it to the same bits",
    compareWithCsv(replayed, await again.evaluate(() => window.rsnSamples)),
  );
  await again.close();
  check("no page errors in the lesson and its run", errors);
}

// Questions: lesson 1's page 2 asks for a number (51.4, within 1 pA), the rebound lesson's page 2
// for a choice; a wrong answer brings the hint. A lesson of one page whose task is met says the
// lesson is complete.
async function questions(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  const answer = async () => {
    await page.click("#lesson-answer");
    return page.evaluate(() => ({
      answer: document.getElementById("lesson-answer-text").textContent,
      hint: document.getElementById("lesson-hint").hidden
        ? ""
        : document.getElementById("lesson-hint").textContent,
    }));
  };
  await page.select("#lesson-choice", "01-rest.lesson");
  await page.click("#lesson-open");
  await page.waitForFunction(() =>
    /^Page 1 of 2/.test(document.getElementById("lesson-page").textContent),
  );
  await page.click("#lesson-next");
  await page.waitForSelector("#lesson-number");
  const cases = [
    { typed: "", answer: "Type a number first.", hint: "" },
    {
      typed: "60",
      answer: "Your answer: 60. Not quite.",
      hint: "Hint: Try currents between 51 and 52 pA and wait a few seconds at each.",
    },
    { typed: "52.2", answer: "Your answer: 52.2. Right.", hint: "" },
  ];
  for (const each of cases) {
    await page.$eval("#lesson-number", (input, text) => (input.value = text), each.typed);
    const got = await answer();
    if (got.answer !== each.answer || got.hint !== each.hint)
      problems.push(`"${each.typed}" gives ${JSON.stringify(got)}`);
  }
  const end = await page.$eval("#lesson-end", (p) => (p.hidden ? "" : p.textContent));
  if (end !== "The last page: the lesson is complete.")
    problems.push(`the last page says "${end}"`);
  await page.select("#lesson-choice", "06-rebound.lesson");
  await page.click("#lesson-open");
  await page.waitForFunction(
    () => document.getElementById("lesson-title").textContent === "The rebound burst",
  );
  if (!(await page.$eval("#lesson-page", (p) => p.textContent)).startsWith("Page 2 of 2")) {
    // Its last page shown is page 2, from the links; a fresh profile would start on page 1.
    await page.click("#lesson-next");
  }
  await page.waitForSelector("#lesson-choice-0");
  const chosen = await answer();
  if (chosen.answer !== "Choose an answer first.")
    problems.push(`no choice gives "${chosen.answer}"`);
  await page.click("#lesson-choice-0");
  const wrong = await answer();
  if (
    wrong.answer !== "Your answer: It returns to rest at once. Not quite." ||
    !wrong.hint.startsWith("Hint: Look at u")
  )
    problems.push(`the wrong choice gives ${JSON.stringify(wrong)}`);
  await page.click("#lesson-choice-1");
  const right = await answer();
  if (right.answer !== "Your answer: It fires a burst of spikes. Right." || right.hint !== "")
    problems.push(`the right choice gives ${JSON.stringify(right)}`);
  check(
    "questions: a number within its tolerance, a choice, the hint after a wrong answer",
    problems,
  );

  const quick =
    "rsneuron-lesson,1\ntitle,Quick\npage,Fire\ncell,rs\ncurrent,70\ntask,spikes,>=,2,Fire twice\n";
  writeFileSync(join(work, "quick.lesson"), quick);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#lesson-file")]);
  await chooser.accept([join(work, "quick.lesson")]);
  await page.waitForFunction(() => document.getElementById("lesson-title").textContent === "Quick");
  await page.select("#pace", "10");
  await page.click("#start");
  await page.waitForFunction(
    () => document.getElementById("status").textContent.includes("The lesson is complete."),
    { timeout: 60000, polling: 100 },
  );
  const said = await status(page);
  await page.click("#stop");
  check(
    "a lesson's last page met says the lesson is complete",
    said === "Task met: Fire twice. Every task of this page is met. The lesson is complete."
      ? []
      : [`it says "${said}"`],
  );
  check("no page errors with questions", errors);
  await page.close();
}

async function shownLesson(page) {
  return page.evaluate(() => ({
    hidden: document.getElementById("lesson-body").hidden,
    title: document.getElementById("lesson-title").textContent,
    page: document.getElementById("lesson-page").textContent,
    cell: document.getElementById("cell").value,
    cellLocked: document.getElementById("cell").disabled,
    slider: document.getElementById("current").getAttribute("aria-valuetext"),
    status: document.getElementById("status").textContent,
  }));
}

function expect(shown, wanted) {
  return Object.entries(wanted)
    .filter(([key, value]) => shown[key] !== value)
    .map(([key, value]) => `${key} is "${shown[key]}", not "${value}"`);
}

async function lessonLinks(browser, url) {
  const errors = [];
  // The rebound lesson's page 2, linked by hand: the TC neuron, its class locked, the page's
  // range of -100 to 100 pA with the current at 0.
  {
    const page = await openPage(
      browser,
      new URL(
        fragment({ version: 3, ...base, lesson: { builtin: "06-rebound.lesson", page: 2 } }),
        url,
      ),
      errors,
    );
    const shown = await shownLesson(page);
    const problems = expect(shown, {
      hidden: false,
      title: "The rebound burst",
      page: "Page 2 of 2: A burst after inhibition",
      cell: "tc",
      cellLocked: true,
      slider: "0.0 pA",
    });
    await page.focus("#current");
    await page.keyboard.press("End");
    if ((await sliderText(page)) !== "100.0 pA")
      problems.push(`the page's range ends at ${await sliderText(page)}`);
    // The page's protocol (a -1200 pA pulse) shows in the Protocol panel, which it locks.
    const protocol = await page.evaluate(() => ({
      state: document.querySelector(".protocol-state").textContent,
      locked: [...document.querySelectorAll("#protocol-body select")].every((c) => c.disabled),
    }));
    if (!protocol.state.startsWith("Applied: 1 segment on top of the slider's current."))
      problems.push(`the Protocol panel says "${protocol.state}"`);
    if (!protocol.locked) problems.push("the Protocol panel is not locked");
    check("a link to a built-in lesson's page restores it, set up and locked", problems);
    // Closing the lesson takes its lock and its range away.
    await page.click("#lesson-close");
    await page.waitForFunction(() =>
      document.getElementById("status").textContent.startsWith("The lesson is closed"),
    );
    await page.focus("#current");
    await page.keyboard.press("End");
    const closed = [];
    if (await page.$eval("#cell", (select) => select.disabled))
      closed.push("the class stays locked");
    if ((await sliderText(page)) !== "300.0 pA")
      closed.push(`the slider ends at ${await sliderText(page)}, not TC's 300 pA`);
    const after = await page.$eval(".protocol-state", (p) => p.textContent);
    if (after !== "No protocol is applied: the run takes the slider's current.")
      closed.push(`the Protocol panel says "${after}"`);
    if (await page.$eval("#protocol-body select", (select) => select.disabled))
      closed.push("the Protocol panel stays locked");
    check("closing the lesson takes its locks, range and protocol away", closed);
    await page.close();
  }
  // A teacher's own lesson file, carried whole by the link.
  {
    const text =
      "rsneuron-lesson,1\ntitle,Bursting\npage,One\ntext,Look.\ncell,ib\ncurrent,500\npage,Two\ntext,Again.\ncell,ch\ncurrent,400\nlock,slider\n";
    const page = await openPage(
      browser,
      new URL(
        fragment({ version: 3, ...base, lesson: { name: "bursting.lesson", text, page: 2 } }),
        url,
      ),
      errors,
    );
    const shown = await shownLesson(page);
    const problems = expect(shown, {
      hidden: false,
      title: "Bursting",
      page: "Page 2 of 2: Two",
      cell: "ch",
      slider: "400.0 pA",
    });
    if (!(await page.$eval("#current", (input) => input.disabled)))
      problems.push("the slider is not locked");
    check("a link carrying a lesson file opens its page", problems);
    await page.close();
  }
  // Copy link on the adaptation lesson's second page, opened in another page.
  {
    const page = await openPage(browser, url, errors);
    await page.select("#lesson-choice", "03-adaptation.lesson");
    await page.click("#lesson-open");
    await page.waitForFunction(() =>
      /^Page 1 of/.test(document.getElementById("lesson-page").textContent),
    );
    await page.click("#lesson-next");
    await page.waitForFunction(() =>
      /^Page 2 of/.test(document.getElementById("lesson-page").textContent),
    );
    const there = await shownLesson(page);
    await page.click("#copy-link");
    await page.waitForFunction(() => location.hash.startsWith("#setup="));
    const address = await page.evaluate(() => location.href);
    await page.close();
    const again = await openPage(browser, new URL(address), errors);
    const shown = await shownLesson(again);
    check(
      "Copy link's address opens the same lesson page",
      expect(shown, {
        hidden: false,
        title: there.title,
        page: there.page,
        cell: there.cell,
        slider: there.slider,
      }),
    );
    await again.close();
  }
  // A link of version 1, made before lessons and runs, still reads.
  {
    const page = await openPage(
      browser,
      new URL(
        fragment({ version: 1, cell: "tc", params: { d: "50" }, position: 600, span: 5000 }),
        url,
      ),
      errors,
    );
    check(
      "a link of version 1 still reads",
      expect(await shownLesson(page), {
        hidden: true,
        cell: "tc",
        slider: "-300.0 pA",
        status: "The link's set-up is applied.",
      }),
    );
    await page.close();
  }
  check("no page errors with lesson links", errors);
}

// A link whose run is a run file written by hand: the LTS cell of the run file guide, played to
// the bits of its native replay.
async function runLinkByHand(browser, url) {
  const errors = [];
  const file = readFileSync(join(source, "tests/data/rebound.rsnrun"), "utf8");
  writeFileSync(join(work, "rebound.rsnrun"), file);
  const page = await openPage(
    browser,
    new URL(fragment({ version: 3, ...base, run: file }), url),
    errors,
  );
  await playedToEnd(page);
  const problems = compareWithCsv(
    simulator(["--replay", "rebound.rsnrun"]).stdout,
    await page.evaluate(() => window.rsnSamples),
  );
  if ((await page.$eval("#cell", (select) => select.value)) !== "tc")
    problems.push("the neuron is not the run's TC cell");
  check("a link carrying a run file plays it to the bits of rsneuron-sim --replay", [
    ...problems,
    ...errors,
  ]);
  await page.close();
}

// Each refused with the reason, and the page as it starts: no lesson, the RS neuron at 10 pA.
const damagedLinks = [
  { what: "a part no set-up has", setUp: { version: 3, ...base, colour: "red" } },
  {
    what: "a built-in lesson that does not exist",
    setUp: { version: 3, ...base, lesson: { builtin: "99-none.lesson", page: 1 } },
  },
  {
    what: "a page the lesson lacks",
    setUp: { version: 3, ...base, lesson: { builtin: "01-rest.lesson", page: 3 } },
  },
  {
    what: "page 0",
    setUp: { version: 3, ...base, lesson: { builtin: "01-rest.lesson", page: 0 } },
  },
  {
    what: "a lesson file with a mistake",
    setUp: {
      version: 3,
      ...base,
      lesson: { name: "x.lesson", text: "rsneuron-lesson,1\ntitle,X\npage,P\ncell,xyz\n", page: 1 },
    },
  },
  {
    what: "a lesson that is neither built in nor a file",
    setUp: { version: 3, ...base, lesson: { page: 1 } },
  },
  {
    what: "a run file the core refuses",
    setUp: { version: 3, ...base, run: "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\n" },
  },
  { what: "a run that is not text", setUp: { version: 3, ...base, run: 42 } },
  {
    what: "both a lesson and a run",
    setUp: {
      version: 3,
      ...base,
      lesson: { builtin: "01-rest.lesson", page: 1 },
      run: "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,5\n",
    },
  },
  {
    what: "a lesson in a link of version 1",
    setUp: { version: 1, ...base, cell: "tc", lesson: { builtin: "01-rest.lesson", page: 1 } },
    applied: true,
  },
];

async function damaged(browser, url) {
  const errors = [];
  for (const link of damagedLinks) {
    const page = await openPage(browser, new URL(fragment(link.setUp), url), errors);
    const shown = await shownLesson(page);
    // A link of version 1 knows no lesson: its set-up is read as before, the lesson not.
    const problems = link.applied
      ? expect(shown, { hidden: true, cell: "tc", status: "The link's set-up is applied." })
      : expect(shown, { hidden: true, cell: "rs", slider: "10.0 pA" });
    if (
      !link.applied &&
      !shown.status.startsWith("This link is damaged and nothing of it was applied: ")
    )
      problems.push(`the page says "${shown.status}"`);
    check(
      `a link with ${link.what} is ${link.applied ? "read without it" : "refused, nothing applied"}`,
      problems,
    );
    await page.close();
  }
  check("no page errors with damaged links", errors);
}

// A lesson file with a mistake on line 5 is refused with the native reader's line and reason;
// a good one dropped on the page opens.
async function lessonFiles(browser, url) {
  const errors = [];
  // The page opened with no link takes up the lesson open last (the adaptation lesson, left on
  // its page 2 by the links above), on its last page shown.
  const page = await openPage(browser, url, errors);
  await page.waitForFunction(() => document.querySelectorAll("#lesson-tasks li").length > 0);
  const reopened = await shownLesson(page);
  check(
    "the lesson open last opens again on its last page shown",
    expect(reopened, { hidden: false, title: "Adaptation: why the spikes slow down" }).concat(
      reopened.page.startsWith("Page 2 of ") ? [] : [`it shows "${reopened.page}"`],
    ),
  );
  const broken =
    "rsneuron-lesson,1\ntitle,Broken\npage,One\ntext,Fine so far.\ntask,spikes,>=,many,Fire\n";
  writeFileSync(join(work, "broken.lesson"), broken);
  const natively = simulator([
    "--check",
    "broken.lesson",
    join(source, "tests/data/rebound.rsnrun"),
  ]).stderr.trim();
  const reason = /broken\.lesson: (line \d+: .*)$/.exec(natively)?.[1];
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#lesson-file")]);
  await chooser.accept([join(work, "broken.lesson")]);
  await page.waitForFunction(() => document.getElementById("lesson-refusal").textContent !== "");
  const refusal = await page.$eval("#lesson-refusal", (p) => p.textContent);
  const problems = [];
  if (reason === undefined) problems.push(`the native simulator said "${natively}"`);
  if (refusal !== `broken.lesson is not a lesson that can be opened: ${reason}`)
    problems.push(`the page says "${refusal}", natively "${natively}"`);
  const after = await shownLesson(page);
  if (after.title !== reopened.title || after.page !== reopened.page)
    problems.push(`the lesson shown became "${after.title}", ${after.page}`);
  check("a lesson file with a mistake is refused with its line and reason, nothing used", problems);

  const good = readFileSync(join(lessons, "05-cell-classes.lesson"), "utf8");
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "classes.lesson", { type: "text/plain" }));
    document
      .getElementById("chart")
      .dispatchEvent(
        new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }),
      );
  }, good);
  await page.waitForFunction(
    (before) => document.getElementById("lesson-title").textContent !== before,
    {},
    reopened.title,
  );
  const title = await page.$eval("#lesson-title", (h) => h.textContent);
  const wanted = execFileSync("sed", [
    "-n",
    "s/^title,//p",
    join(lessons, "05-cell-classes.lesson"),
  ])
    .toString()
    .trim();
  check(
    "a lesson file dropped on the page opens",
    title === wanted ? [] : [`the title is "${title}", not "${wanted}"`],
  );

  // Every new control reached by Tab, and no sideways scrolling with a lesson open.
  await page.evaluate(() => document.activeElement?.blur());
  const reached = new Set();
  for (let i = 0; i < 90; ++i) {
    await page.keyboard.press("Tab");
    reached.add(await page.evaluate(() => document.activeElement?.id ?? ""));
  }
  const expected = [
    "lesson-choice",
    "lesson-open",
    "lesson-file",
    "lesson-close",
    "lesson-next",
    "run-save",
    "run-open",
    "run-picture",
    "run-csv",
    "run-brian",
    "run-link",
    "run-check-lesson",
    "run-check",
  ];
  check(
    "Tab reaches the Lesson and Runs panels' controls",
    expected.filter((id) => !reached.has(id)).map((id) => `#${id} not reached`),
  );
  const unnamed = await page.$$eval(
    "#lesson-panel button, #lesson-panel select, #lesson-panel input:not([type=file]), #runs-panel button, #runs-panel select",
    (all) =>
      all
        .filter(
          (control) =>
            (control.labels?.length ?? 0) === 0 &&
            !control.textContent.trim() &&
            !control.getAttribute("aria-label"),
        )
        .map((control) => control.id),
  );
  check(
    "every control of the panels has a name",
    unnamed.map((id) => `#${id} has no name`),
  );
  for (const [width, height] of layoutSizes) {
    check(
      `no sideways scrolling at ${width} px with a lesson open`,
      await noSidewaysScroll(page, width, height),
    );
  }
  check("no page errors with lesson files", errors);
  await page.close();
}

// The rebound lesson's page 2 after a run of about 600 ms: the pre-pulse and the burst after it.
async function screenshots(browser, url) {
  for (const [width, height] of [
    [1280, 900],
    [390, 844],
  ]) {
    const errors = [];
    const link = fragment({
      version: 3,
      ...base,
      lesson: { builtin: "06-rebound.lesson", page: 2 },
    });
    const page = await openPage(browser, new URL(link, url), errors);
    await page.setViewport({ width, height });
    await page.select("#span", "1000");
    await page.click("#start");
    await page.waitForFunction(
      () => document.querySelectorAll("#lesson-tasks li[data-met='true']").length === 3,
      { timeout: 0, polling: 100 },
    );
    await page.click("#stop");
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );
    const name = `web-lesson-${width}.png`;
    await page.screenshot({ path: join(shotsDir, name), fullPage: true });
    console.log(`wrote ${join(shotsDir, name)}`);
    check(`no page errors in the picture at ${width} px`, errors);
    await page.close();
  }
}

// The page's own slider scale (web/page/slider-scale.ts, which gives a lesson page's range its
// 1001 currents) built for Node, against the native simulator's currents at every position of
// the classes' ranges: the same extended-precision arithmetic, to the bit, both ways.
async function sliderScale() {
  const bundled = join(work, "slider-scale.mjs");
  await build({
    entryPoints: [join(source, "web/page/slider-scale.ts")],
    outfile: bundled,
    bundle: true,
    format: "esm",
    platform: "node",
    logLevel: "warning",
  });
  const { SliderScale } = await import(bundled);
  const ranges = {
    rs: [1e-6, 70],
    ib: [0, 1000],
    lts: [0, 500],
    tc: [-1200, 300],
    rtn: [-350, 150],
  };
  for (const [cell, [low, high]] of Object.entries(ranges)) {
    const lines = simulator(["--cell", cell, "--every-position", "--steps", "1"])
      .stdout.toString()
      .trim()
      .split("\n")
      .slice(1);
    const scale = new SliderScale(low, high);
    const problems = [];
    lines.forEach((line, position) => {
      const current = line.split(",")[2];
      const value = scale.valueAt(position);
      if (parseFloat32Bits(current) !== parseFloat32Bits(String(value)) && problems.length < 3)
        problems.push(`position ${position}: ${value}, natively ${current}`);
      if (scale.positionFor(value) !== position && problems.length < 3)
        problems.push(`${value} goes to position ${scale.positionFor(value)}, not ${position}`);
    });
    if (lines.length !== 1001) problems.push(`${lines.length} positions natively`);
    check(`the page's slider scale over ${cell}'s range is the simulator's, to the bit`, problems);
  }
}

await sliderScale();
const { browser, url, close } = await startChromium(site);
try {
  await lessonMet(browser, url);
  await lessonLinks(browser, url);
  await runLinkByHand(browser, url);
  await damaged(browser, url);
  await lessonFiles(browser, url);
  await questions(browser, url);
  if (shotsDir !== null) {
    await screenshots(browser, url);
  }
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}
endChecks("the Lesson and Runs panels' checks passed");

// The page's speed in headless Chromium, each figure printed beside its goal (a benchmark, not
// a test: it fails nothing; a goal missed is marked MISSED):
//   - at 1x pace, each frame's batch of steps drawn within 10 ms of being asked of the core
//     (the Performance API's "rsneuron-batch" measures: asked, computed by the worker, drawn);
//   - at 10x pace with a 5 s span, the main thread's time per frame at most 4 ms (a CDP trace:
//     the main thread's tasks between one frame's start and the next), also with the phase
//     plane and the bifurcation view open;
//   - with the f-I curve and the bifurcation view shown, a change of the neuron: the time until
//     both show the new neuron's, the sweep requests the workers are sent for it, and the
//     workers' busy time (a CDP trace: the tasks of the page's worker threads) (no goal);
//   - from navigation to the first frame drawn at most 1 s (the paint timing's first
//     contentful paint; also when the simulator is loaded and the controls are live);
//   - the whole page at most 1 MB compressed (every file of build-web/site/ gzipped).
//   node tests/web/browser/bench-page.mjs [BUILD_WEB] [--seconds N]   (N: each run's length, 10)
// RSN_BENCH_TRACE=FILE keeps the 10x run's trace (Chromium's trace viewer or Perfetto read it).
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { openPage, startChromium, stepsShown, watchWorkers } from "./chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const secondsAt = args.indexOf("--seconds");
const seconds = secondsAt >= 0 ? Number(args[secondsAt + 1]) : 10;
const positional = args.filter((arg, i) => !arg.startsWith("--") && (secondsAt < 0 || i !== secondsAt + 1));
const site = join(resolve(positional[0] ?? join(here, "../../../build-web")), "site");

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
};
const ms = (value) => `${value.toFixed(2)} ms`;
function report(what, figure, goal, met) {
  console.log(`${met ? "met   " : "MISSED"}  ${what}: ${figure} (goal: ${goal})`);
}

// The page's size: each file gzipped at the highest level, as a server would send it.
function pageSize() {
  let total = 0;
  for (const file of readdirSync(site).sort()) {
    const bytes = readFileSync(join(site, file));
    const packed = gzipSync(bytes, { level: 9 }).length;
    total += packed;
    console.log(`        ${file}: ${bytes.length} bytes, ${packed} gzipped`);
  }
  report("the whole page gzipped", `${total} bytes`, "at most 1,000,000 bytes", total <= 1_000_000);
}

async function firstFrame(browser, url) {
  const paints = [];
  const ready = [];
  for (let i = 0; i < 5; ++i) {
    const page = await openPage(browser, url, []);
    const times = await page.evaluate(() => ({
      paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
      ready: performance.getEntriesByName("rsneuron-ready")[0]?.startTime ?? NaN,
    }));
    paints.push(times.paint);
    ready.push(times.ready);
    await page.close();
  }
  report("navigation to the first frame drawn, the slowest of 5", ms(Math.max(...paints)), "at most 1000 ms", Math.max(...paints) <= 1000);
  report("navigation to the simulator loaded and the controls live, the slowest of 5", ms(Math.max(...ready)), "(no goal)", true);
}

// Starts a run at 70 pA (the regular-spiking neuron fires) at a pace and span, lets it run.
async function startRun(page, pace, span) {
  await page.focus("#current");
  await page.keyboard.press("End");
  await page.select("#pace", String(pace));
  await page.select("#span", String(span));
  await page.click("#start");
}

async function batches(browser, url, pace, span) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  await page.evaluate(() => {
    window.batches = [];
    new PerformanceObserver((list) => window.batches.push(...list.getEntries().map((entry) => entry.duration))).observe({
      type: "measure",
    });
  });
  await startRun(page, pace, span);
  const begun = Date.now();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const measured = await page.evaluate(() => window.batches);
  const steps = await stepsShown(page);
  const elapsed = (Date.now() - begun) / 1000;
  await page.click("#stop");
  const worst = Math.max(...measured);
  const due = pace * 100;
  console.log(`        ${measured.length} batches in ${elapsed.toFixed(1)} s, ${steps} steps (${(steps / elapsed).toFixed(1)} a second, ${due} due)`);
  const label = `${pace}x, ${span / 1000} s span: a batch asked, computed and drawn`;
  const goal = pace === 1 ? "at most 10 ms" : "(no goal)";
  report(`${label}, the median`, ms(quantile(measured, 0.5)), goal, pace !== 1 || quantile(measured, 0.5) <= 10);
  report(`${label}, the slowest`, ms(worst), goal, pace !== 1 || worst <= 10);
  if (errors.length > 0) console.log(`        page errors: ${errors.join("; ")}`);
  await page.close();
}

// The main thread's busy time in each frame at 10x with a 5 s span, from a CDP trace of the
// run once the 5 s span is full.
// views: also with the phase plane and the bifurcation view open (the trail drawn every frame).
async function mainThreadAtTenPace(browser, url, views = false) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const label = views ? "10x, 5 s span, the phase plane and bifurcation view open" : "10x, 5 s span";
  if (views) {
    await page.click("#phase-toggle");
    await page.click("#bifurcation-toggle");
  }
  await startRun(page, 10, 5000);
  await page.waitForFunction(
    () => Number(((document.getElementById("position").textContent ?? "").match(/\d[\d.,]*/) ?? ["0"])[0].replace(/[^\d]/g, "")) >= 5000,
    { timeout: 0, polling: 200 },
  );
  // "toplevel" has every task the thread runs, at little cost; "devtools.timeline" the frames.
  await page.tracing.start({ categories: ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline.frame"] });
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const traceText = Buffer.from(await page.tracing.stop()).toString("utf8");
  if (process.env.RSN_BENCH_TRACE) writeFileSync(process.env.RSN_BENCH_TRACE, traceText); // to look at in a trace viewer
  const trace = JSON.parse(traceText);
  await page.click("#stop");
  const events = trace.traceEvents;
  // The page's main thread: the renderer thread that ran the page's animation frames.
  const mains = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  const fired = events.filter((e) => e.name === "FireAnimationFrame" && mains.has(`${e.pid}:${e.tid}`));
  const main = fired.length > 0 ? `${fired[0].pid}:${fired[0].tid}` : [...mains][0];
  const onMain = events.filter((e) => `${e.pid}:${e.tid}` === main);
  const tasks = onMain.filter((e) => e.ph === "X" && (e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask")).sort((a, b) => a.ts - b.ts);
  const frames = onMain.filter((e) => e.name === "BeginMainThreadFrame" || e.name === "BeginFrame").map((e) => e.ts).sort((a, b) => a - b);
  // Each frame's busy time: the tasks that begin between its start and the next frame's.
  const perFrame = [];
  let task = 0;
  for (let i = 0; i + 1 < frames.length; ++i) {
    while (task < tasks.length && tasks[task].ts < frames[i]) ++task;
    let busy = 0;
    for (let t = task; t < tasks.length && tasks[t].ts < frames[i + 1]; ++t) busy += tasks[t].dur / 1000;
    perFrame.push(busy);
  }
  const span = (frames[frames.length - 1] - frames[0]) / 1e6;
  console.log(`        ${perFrame.length} frames in ${span.toFixed(1)} s (${(perFrame.length / span).toFixed(1)} a second)`);
  const mean = perFrame.reduce((sum, value) => sum + value, 0) / perFrame.length;
  report(`${label}: the main thread's time per frame, the mean`, ms(mean), "at most 4 ms", mean <= 4);
  report(`${label}: the main thread's time per frame, the 95th percentile`, ms(quantile(perFrame, 0.95)), "at most 4 ms", quantile(perFrame, 0.95) <= 4);
  report(`${label}: the main thread's time per frame, the slowest`, ms(Math.max(...perFrame)), "(no goal)", true);
  // Where the time goes: the main thread's events by name, inclusive of what they call.
  const byName = new Map();
  for (const event of onMain) {
    if (event.ph === "X" && !/RunTask/.test(event.name) && event.dur !== undefined) byName.set(event.name, (byName.get(event.name) ?? 0) + event.dur / 1000);
  }
  const top = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 8);
  console.log(`        per frame, by event: ${top.map(([name, total]) => `${name} ${(total / perFrame.length).toFixed(2)}`).join(", ")} (ms)`);
  if (errors.length > 0) console.log(`        page errors: ${errors.join("; ")}`);
  await page.close();
}

// A request that runs the slider's neurons: the f-I sweep (not the range's zero steps), the
// bifurcation diagram's spiking regime, or both in one pass.
const sweepRequest = (request) =>
  request.method === "sliderSweeps" ||
  (request.method === "bifurcation" && request.args[1] === true) ||
  (request.method === "fiSweep" && request.args[1] > 0);

// Both panels shown, the class changed `changes` times (low-threshold spiking and regular spiking
// in turn), the f-I curve asked for as soon as the page names the new neuron: from the change
// to both panels showing the new neuron's results, and the time the page's workers were busy
// meanwhile (the run's worker too, which has next to nothing to do).
async function bothPanelsAfterChange(browser, url, changes = 10) {
  const errors = [];
  const page = await openPage(browser, url, errors, undefined, watchWorkers);
  const shown = () =>
    /^It /.test(document.getElementById("fi-summary").textContent) &&
    document.getElementById("bifurcation-verdict").dataset.verdict !== undefined;
  await page.click("#bifurcation-toggle");
  await page.click("#fi-compute");
  await page.waitForFunction(shown, { timeout: 0, polling: 100 });
  await page.evaluate(() =>
    document.getElementById("cell").addEventListener("change", () => (window.changedAt = performance.now()), { capture: true }),
  );
  const times = [];
  const requests = [];
  await page.tracing.start({ categories: ["toplevel"] });
  for (let i = 0; i < changes; ++i) {
    const [cell, title] = i % 2 === 0 ? ["lts", "Low-Threshold"] : ["rs", "Regular"];
    const before = await page.evaluate(() => window.workerRequests.length);
    await page.select("#cell", cell);
    await page.waitForFunction((t) => document.getElementById("neuron-title").textContent.startsWith(t), { polling: "mutation" }, title);
    await page.click("#fi-compute");
    await page.waitForFunction(shown, { timeout: 0, polling: "mutation" });
    times.push(await page.evaluate(() => performance.now() - window.changedAt));
    requests.push(await page.evaluate((from) => window.workerRequests.slice(from), before));
  }
  const events = JSON.parse(Buffer.from(await page.tracing.stop()).toString("utf8")).traceEvents;
  const workers = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args.name === "DedicatedWorker thread").map((e) => `${e.pid}:${e.tid}`));
  const busy = events
    .filter((e) => e.ph === "X" && (e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask") && workers.has(`${e.pid}:${e.tid}`))
    .reduce((sum, e) => sum + e.dur / 1000, 0);
  const counts = requests.map((sent) => sent.filter(sweepRequest).length);
  const methods = [...new Set(requests.flat().filter(sweepRequest).map((request) => request.method))];
  console.log(`        ${changes} changes: ${times.map((t) => t.toFixed(0)).join(", ")} ms; sweep requests each: ${counts.join(", ")} (${methods.join(", ")})`);
  const label = "the f-I curve and the bifurcation view shown, the class changed: until both show the new neuron's";
  report(`${label}, the median`, ms(quantile(times, 0.5)), "(no goal)", true);
  report(`${label}, the slowest`, ms(Math.max(...times)), "(no goal)", true);
  report("the same: the page's workers busy, the mean of a change", ms(busy / changes), "(no goal)", true);
  if (errors.length > 0) console.log(`        page errors: ${errors.join("; ")}`);
  await page.close();
}

pageSize();
const chromium = await startChromium(site);
try {
  await firstFrame(chromium.browser, chromium.url);
  await batches(chromium.browser, chromium.url, 1, 1000);
  await batches(chromium.browser, chromium.url, 10, 5000);
  await mainThreadAtTenPace(chromium.browser, chromium.url);
  await mainThreadAtTenPace(chromium.browser, chromium.url, true);
  await bothPanelsAfterChange(chromium.browser, chromium.url);
} finally {
  await chromium.close();
}

// The page's Protocol panel, phase plane and bifurcation view in headless Chromium, worked as a
// person works them, against the native simulator (the oracle) and the model's theory: a
// protocol built in the panel runs as `rsneuron-sim --protocol FILE` runs that file; a refused
// value shows the core's reason and changes nothing; the thalamocortical neuron's rebound burst
// after the pre-pulse; the regular-spiking neuron's equilibria below threshold; a click placing
// the neuron; the integrator and resonator verdicts; the f-I curve and the bifurcation view
// computed once for both, never showing a former neuron's; links that carry the protocol and the
// views.
//   node tests/web/browser/page-views.mjs NATIVE_SIM [BUILD_WEB] [--screenshots DIR]
// Chromium is /usr/bin/chromium (or $CHROMIUM), started as page.mjs starts it.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";
import {
  layoutSizes,
  noSidewaysScroll,
  openPage,
  startChromium,
  watchWorkers,
} from "./chromium.mjs";
import { check, endChecks, testArguments } from "./checks.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, "../../..");
const { positional, shotsDir } = testArguments();
if (positional.length < 1) {
  console.error("usage: page-views.mjs NATIVE_SIM [BUILD_WEB] [--screenshots DIR]");
  process.exit(2);
}
const nativeSim = resolve(positional[0]);
const site = join(resolve(positional[1] ?? join(source, "build-web")), "site");
for (const file of [join(site, "index.html"), join(site, "page.js"), nativeSim]) {
  if (!existsSync(file)) {
    console.error(`page-views.mjs: ${file} is missing`);
    process.exit(2);
  }
}
const work = mkdtempSync(join(tmpdir(), "rsneuron-page-views-"));

// The native simulator's CSV (step,I,v,u) as numbers, or its refusal.
function native(simArgs, protocol) {
  const full = [...simArgs];
  if (protocol !== undefined) {
    const file = join(work, "protocol.txt");
    writeFileSync(file, protocol);
    full.push("--protocol", file);
  }
  try {
    const out = execFileSync(nativeSim, full, {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
    });
    return { lines: out.trim().split("\n"), stderr: "" };
  } catch (error) {
    return { lines: [], stderr: String(error.stderr) };
  }
}

function nativeTrace(simArgs, protocol) {
  const { lines } = native(simArgs, protocol);
  const rows = lines.slice(1).map((line) => line.split(",").map(Number));
  return { current: rows.map((r) => Math.fround(r[1])), v: rows.map((r) => Math.fround(r[2])) };
}

// The page's run since Start against the native CSV, step by step, to the bit.
function sameTrace(page, expected, steps) {
  const problems = [];
  if (page.v.length < steps) return [`the page ran ${page.v.length} steps, not ${steps}`];
  for (let i = 0; i < steps; ++i) {
    if (page.v[i] !== expected.v[i] || page.current[i] !== expected.current[i]) {
      problems.push(
        `step ${i + 1}: the page has v ${page.v[i]}, I ${page.current[i]}; the simulator v ${expected.v[i]}, I ${expected.current[i]}`,
      );
      break;
    }
  }
  return problems;
}


const button = (page, name) => page.waitForSelector(`::-p-aria([name="${name}"][role="button"])`);
const text = (page, selector) => page.$eval(selector, (node) => node.textContent ?? "");
const trace = (page) => page.evaluate(() => window.rsneuronRun.trace());

// Types into a field as a person does: select what is there, type over it.
async function typeInto(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press("End");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Home");
  await page.keyboard.up("Shift");
  await page.keyboard.type(value);
}

async function addSegment(page, kind, values) {
  const before = await page.$$eval(".segment", (all) => all.length);
  await page.select("::-p-aria([name='Kind of segment to add'])", kind);
  await (await button(page, "Add segment")).click();
  for (const [i, value] of values.entries()) {
    if (value !== null) await typeInto(page, `#segment-${before}-${i}`, value);
  }
}

// The segments the panel lists, as records: "pulse,200,120,-1200".
async function listed(page) {
  return page.$$eval(".segment fieldset", (all) =>
    all.map((group) =>
      [
        group.dataset.kind,
        ...[...group.querySelectorAll("input")].map((input) => input.value),
      ].join(","),
    ),
  );
}

// Start at 10x, wait for `steps` steps of run, Stop.
async function runFor(page, steps) {
  await page.select("#pace", "10");
  await (await button(page, "Start")).click();
  await page.waitForFunction(
    (n) => window.rsneuronRun.trace().v.length >= n,
    { timeout: 0, polling: 100 },
    steps,
  );
  await (await button(page, "Stop")).click();
  await page.waitForFunction(() => document.getElementById("status").textContent === "Stopped.");
}

// Every kind of segment built in the panel, one moved up and one removed, applied on top of the
// slider's current: the page's steps are the simulator's on the same file.
async function builtProtocol(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  await addSegment(page, "pulse", ["50", "200", "45.5"]);
  await addSegment(page, "train", ["300", "5", "20", "6", "120"]);
  await addSegment(page, "ramp", ["100", "400", "-20", "30"]);
  await addSegment(page, "pulse", ["0", "10", "999"]); // removed below
  await addSegment(page, "sine", ["20", "500", "15", "12.5", "30"]);
  await addSegment(page, "noise", ["0", "600", "8", "42"]);
  await (await button(page, "Remove segment 4")).click();
  await (await button(page, "Move up segment 3")).click(); // the ramp before the train
  await (await button(page, "Apply protocol")).click();
  await page.waitForFunction(() =>
    /^Applied: 5 segments/.test(document.querySelector(".protocol-state").textContent),
  );
  const protocol = [
    "rsneuron-protocol,1",
    "pulse,50,200,45.5",
    "ramp,100,400,-20,30",
    "train,300,5,20,6,120",
    "sine,20,500,15,12.5,30",
    "noise,0,600,8,42",
    "",
  ].join("\n");
  // The regular-spiking neuron's fixed axis gives way to axes fitted to the trace.
  const axes = await page.$eval("#chart", (canvas) => canvas.dataset.axes);
  await runFor(page, 700);
  const position = await page.$eval("#current", (input) => input.value);
  const problems = sameTrace(
    await trace(page),
    nativeTrace(["--position", position, "--steps", "700"], protocol),
    700,
  );
  if (axes !== "fitted") problems.push(`the chart's axes are ${axes} under a protocol`);
  await (await button(page, "No protocol")).click();
  await page.waitForFunction(() => document.getElementById("chart").dataset.axes === "fixed");
  check("a protocol built in the panel runs as rsneuron-sim --protocol runs the file", [
    ...problems,
    ...errors,
  ]);
  await page.close();
}

// Values the core refuses: its reason (as the simulator gives it for the same file) beside the
// field, and nothing applied: the run takes the slider's current alone.
const refusedSegments = [
  {
    kind: "sine",
    values: ["0", "100", "10", "2000", "0"],
    field: 3,
    record: "sine,0,100,10,2000,0",
  },
  { kind: "train", values: ["0", "30", "20", "3", "50"], field: 1, record: "train,0,30,20,3,50" },
  { kind: "pulse", values: ["0", "ten", "50"], field: 1, record: "pulse,0,ten,50" },
  { kind: "noise", values: ["0", "100", "-4", "1"], field: 2, record: "noise,0,100,-4,1" },
];

async function refusedValues(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  for (const [i, refused] of refusedSegments.entries()) {
    if (i > 0) await (await button(page, "Remove segment 1")).click();
    await addSegment(page, refused.kind, refused.values);
    await (await button(page, "Apply protocol")).click();
    await page.waitForFunction(
      () => document.querySelector("#segment-0-refusal").textContent !== "",
    );
    const shown = await text(page, "#segment-0-refusal");
    const { stderr } = native(["--steps", "1"], `rsneuron-protocol,1\n${refused.record}\n`);
    const reason = stderr.trim().replace(/^rsneuron-sim: [^:]*: /, "");
    if (reason === "" || shown !== reason)
      problems.push(`${refused.record}: the panel says "${shown}", the simulator "${reason}"`);
    const invalid = await page.$eval(`#segment-0-${refused.field}`, (input) =>
      input.getAttribute("aria-invalid"),
    );
    if (invalid !== "true") problems.push(`${refused.record}: its field is not marked`);
  }
  await runFor(page, 200);
  const position = await page.$eval("#current", (input) => input.value);
  problems.push(
    ...sameTrace(await trace(page), nativeTrace(["--position", position, "--steps", "200"]), 200),
  );
  check("refused segment values: the core's reason beside the field, nothing applied", [
    ...problems,
    ...errors,
  ]);
  await page.close();
}

// The thalamocortical neuron at 0 pA with the pre-pulse protocol, docs/tc-rebound.txt opened in
// the panel (and its first example): resets only after the pulse's end, the simulator's resets.
async function rebound(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  await page.select("#cell", "tc");
  await page.waitForFunction(() =>
    document.getElementById("neuron-title").textContent.startsWith("Thalamocortical"),
  );
  await page.focus("#current");
  await page.keyboard.press("End");
  for (let i = 0; i < 200; ++i) await page.keyboard.press("ArrowLeft"); // 300 pA down to 0, 1.5 pA a step
  const slider = await page.$eval("#current", (input) => input.getAttribute("aria-valuetext"));
  if (slider !== "0.0 pA") problems.push(`the slider is at ${slider}`);
  // The panel's first example is the file's protocol, record for record.
  const records = readFileSync(join(source, "docs/tc-rebound.txt"), "utf8")
    .split("\n")
    .filter((line) => /^[a-z]+,/.test(line) && !line.startsWith("rsneuron-protocol"));
  await page.select("::-p-aria([name='Example'])", "0");
  if ((await listed(page)).join("|") !== records.join("|"))
    problems.push(`the example lists ${(await listed(page)).join(" | ")}`);
  // A file the core refuses: its reason, and the list as it was.
  const refusedFile = join(work, "refused.txt");
  writeFileSync(refusedFile, "rsneuron-protocol,1\npulse,200,120,-1200\nramp,0,0,1,2\n");
  const chooser = await page.$("#protocol-body input[type=file]");
  await chooser.uploadFile(refusedFile);
  await page.waitForFunction(() =>
    /was not opened/.test(document.querySelector(".protocol-state").textContent),
  );
  const refusal = await text(page, ".protocol-state");
  const nativeRefusal = native(["--steps", "1", "--protocol", refusedFile])
    .stderr.trim()
    .replace(/^rsneuron-sim: /, "");
  if (refusal !== `refused.txt was not opened: ${nativeRefusal.replace(/^[^:]*: /, "")}`)
    problems.push(`"${refusal}", the simulator: "${nativeRefusal}"`);
  if ((await listed(page)).join("|") !== records.join("|"))
    problems.push("a refused file changed the list");
  // The file itself, opened as the desktop's rebound lesson opens it.
  await page.select("::-p-aria([name='Example'])", "1");
  await chooser.uploadFile(join(source, "docs/tc-rebound.txt"));
  await page.waitForFunction(() =>
    /^tc-rebound.txt is in the list/.test(document.querySelector(".protocol-state").textContent),
  );
  if ((await listed(page)).join("|") !== records.join("|"))
    problems.push(`the file lists ${(await listed(page)).join(" | ")}`);
  await (await button(page, "Apply protocol")).click();
  await page.waitForFunction(() =>
    /^Applied: 2 segments/.test(document.querySelector(".protocol-state").textContent),
  );
  await runFor(page, 1000);
  const pageRun = await trace(page);
  const { lines } = native([
    "--cell",
    "tc",
    "--current",
    "0",
    "--steps",
    "1000",
    "--summary",
    "--protocol",
    join(source, "docs/tc-rebound.txt"),
  ]);
  const expected = (lines.find((line) => line.startsWith("reset_steps:")) ?? "")
    .split(" ")
    .slice(1)
    .map(Number);
  const resets = pageRun.resets.filter((step) => step <= 1000);
  if (resets.join() !== expected.join())
    problems.push(`resets at ${resets.join(" ")}, the simulator's at ${expected.join(" ")}`);
  // The pulse holds steps 201..320 down: a rebound burst after it, nothing before.
  if (expected.length < 2 || expected.some((step) => step <= 320))
    problems.push(`the simulator's resets ${expected.join(" ")} are no rebound burst`);
  check("the thalamocortical neuron's rebound burst after the pre-pulse", [...problems, ...errors]);
  await page.close();
}

// k (v - vr)(v - vt) + I = b (v - vr), u = b (v - vr), and each one's kind from the Jacobian of
// the continuous model.
function theoryEquilibria(cell, current) {
  const { C, k, vr, vt, a, b } = cell;
  const qa = k;
  const qb = -k * (vr + vt) - b;
  const qc = k * vr * vt + current + b * vr;
  const disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return [];
  return [(-qb - Math.sqrt(disc)) / (2 * qa), (-qb + Math.sqrt(disc)) / (2 * qa)].map((v) => {
    const j11 = (k * (2 * v - vr - vt)) / C;
    const trace = j11 - a;
    const det = -j11 * a + (a * b) / C;
    let kind = "saddle";
    if (det > 0) {
      const focus = trace * trace < 4 * det;
      kind = `${trace < 0 ? "stable" : "unstable"} ${focus ? "focus" : "node"}`;
    }
    return { v, u: b * (v - vr), kind };
  });
}

const regularSpiking = { C: 100, k: 0.7, vr: -60, vt: -40, a: 0.03, b: -2 };

async function phasePlane(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  await (await button(page, "Show the phase plane")).click();
  // The slider starts at 10 pA, below the saddle-node's 51.43 pA: two equilibria.
  await page.waitForFunction(() =>
    /^At /.test(document.getElementById("phase-equilibria").textContent),
  );
  const words = await text(page, "#phase-equilibria");
  const current = Number(words.match(/^At ([-\d.]+) pA/)?.[1]);
  const found = [...words.matchAll(/([a-z ]+) at \(([-\d.]+) mV, ([-\d.]+) pA\)/g)].map((m) => ({
    kind: m[1].trim(),
    v: Number(m[2]),
    u: Number(m[3]),
  }));
  const expected = theoryEquilibria(regularSpiking, current);
  if (found.length !== expected.length)
    problems.push(`${found.length} equilibria in "${words}", the theory has ${expected.length}`);
  for (const theory of expected) {
    const match = found.find(
      (e) => Math.abs(e.v - theory.v) <= 0.006 && Math.abs(e.u - theory.u) <= 0.006,
    );
    if (match === undefined)
      problems.push(
        `no equilibrium at (${theory.v.toFixed(3)}, ${theory.u.toFixed(3)}) in "${words}"`,
      );
    else if (match.kind !== theory.kind)
      problems.push(
        `(${theory.v.toFixed(2)}, ${theory.u.toFixed(2)}) is a ${match.kind}, the theory's ${theory.kind}`,
      );
  }
  check("the phase plane's equilibria for RS at 10 pA: the theory's, with their kinds", [
    ...problems,
    ...errors,
  ]);

  // A click at a pixel: the neuron placed at that pixel's (v, u) within a pixel's worth, and its
  // next step the simulator's step from there.
  const clickProblems = [];
  const canvas = await page.$("#phase-chart");
  await canvas.scrollIntoView();
  // The plane is drawn (its plot's place known) a frame after the core's answer.
  await page.waitForFunction(() => {
    const data = document.getElementById("phase-chart").dataset;
    return data.vLow !== undefined && Number(data.plotWidth) > 100;
  });
  const box = await canvas.boundingBox();
  const plot = await page.$eval("#phase-chart", (c) =>
    Object.fromEntries(Object.entries(c.dataset).map(([k, v]) => [k, Number(v)])),
  );
  const px = Math.round(plot.plotLeft + plot.plotWidth * 0.3);
  const py = Math.round(plot.plotTop + plot.plotHeight * 0.6);
  const vPixel = (plot.vHigh - plot.vLow) / plot.plotWidth;
  const uPixel = (plot.uHigh - plot.uLow) / plot.plotHeight;
  const wantV = plot.vLow + (px - plot.plotLeft) * vPixel;
  const wantU = plot.uHigh - (py - plot.plotTop) * uPixel;
  await page.mouse.click(box.x + px, box.y + py);
  await page.waitForFunction(() =>
    /placed/.test(document.getElementById("place-report").textContent),
  );
  const placed = {
    v: Number(await page.$eval("#place-v", (i) => i.value)),
    u: Number(await page.$eval("#place-u", (i) => i.value)),
  };
  if (!(Math.abs(placed.v - wantV) <= vPixel && Math.abs(placed.u - wantU) <= uPixel)) {
    clickProblems.push(
      `clicked at (${wantV.toFixed(3)}, ${wantU.toFixed(3)}), placed at (${placed.v}, ${placed.u})`,
    );
  }
  const position = await page.$eval("#current", (input) => input.value);
  await page.click("#step");
  await page.waitForFunction(() => window.rsneuronRun.trace().v.length === 1);
  const clickStep = nativeTrace([
    "--position",
    position,
    "--steps",
    "1",
    "--v0",
    String(placed.v),
    "--u0",
    String(placed.u),
  ]);
  clickProblems.push(...sameTrace(await trace(page), clickStep, 1));
  // The keyboard's way: the two fields and Enter.
  await typeInto(page, "#place-v", "-52.5");
  await typeInto(page, "#place-u", "7.25");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() =>
    /-52\.50 mV/.test(document.getElementById("place-report").textContent),
  );
  await page.click("#step");
  await page.waitForFunction(() => window.rsneuronRun.trace().v.length === 2);
  const typedStep = nativeTrace([
    "--position",
    position,
    "--steps",
    "1",
    "--v0",
    "-52.5",
    "--u0",
    "7.25",
  ]);
  const second = await trace(page);
  if (second.v[1] !== typedStep.v[0])
    clickProblems.push(
      `after placing at (-52.5, 7.25) the step gives ${second.v[1]}, the simulator ${typedStep.v[0]}`,
    );
  check("a click in the plane places the neuron at its (v, u); the keyboard's fields too", [
    ...clickProblems,
    ...errors,
  ]);
  await page.close();
}

// RS loses its rest at a saddle-node at (k (vt - vr) + b)^2 / (4 k); LTS at an Andronov-Hopf
// point where the trace k (2v - vr - vt) / C - a is 0 (v = (a C / k + vr + vt) / 2).
const verdicts = [
  {
    cell: "rs",
    verdict: "integrator",
    point: "saddle-node",
    current: (0.7 * 20 - 2) ** 2 / (4 * 0.7),
  },
  {
    cell: "lts",
    verdict: "resonator",
    point: "Andronov-Hopf",
    current: (() => {
      const [C, k, vr, vt, a, b] = [100, 1, -56, -42, 0.03, 8];
      const v = ((a * C) / k + vr + vt) / 2;
      return b * (v - vr) - k * (v - vr) * (v - vt);
    })(),
  },
];

// The verdict and the point the bifurcation view shows against the theory's (one of `verdicts`).
async function shownVerdict(page, expected) {
  const problems = [];
  const verdict = await page.$eval("#bifurcation-verdict", (p) => ({
    kind: p.dataset.verdict,
    text: p.textContent,
  }));
  const points = await text(page, "#bifurcation-points");
  if (verdict.kind !== expected.verdict)
    problems.push(`${expected.cell}: "${verdict.text}", not ${expected.verdict}`);
  const match = new RegExp(`${expected.point} at ([-\\d.]+) pA`).exec(points);
  if (match === null || Math.abs(Number(match[1]) - expected.current) > 0.05) {
    problems.push(
      `${expected.cell}: "${points}", the theory's ${expected.point} at ${expected.current.toFixed(2)} pA`,
    );
  }
  return problems;
}

async function bifurcation(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  await (await button(page, "Show the bifurcation view")).click();
  for (const expected of verdicts) {
    if (expected.cell !== "rs") {
      await page.select("#cell", expected.cell);
      await page.waitForFunction(() =>
        document.getElementById("neuron-title").textContent.startsWith("Low-Threshold"),
      );
      // The former neuron's verdict is taken away with it.
      const meanwhile = await page.$eval("#bifurcation-verdict", (p) => ({
        kind: p.dataset.verdict,
        text: p.textContent,
      }));
      if (meanwhile.kind !== undefined || !meanwhile.text.startsWith("Computing")) {
        problems.push(`${expected.cell}: the former neuron's verdict stayed: "${meanwhile.text}"`);
      }
    }
    await page.waitForFunction(
      () => document.getElementById("bifurcation-verdict").dataset.verdict !== undefined,
      {
        timeout: 0,
        polling: 200,
      },
    );
    problems.push(...(await shownVerdict(page, expected)));
  }
  check(
    "the bifurcation verdicts: RS an integrator at its saddle-node, LTS a resonator at its Andronov-Hopf point",
    [...problems, ...errors],
  );
  await page.close();
}

// The f-I curve a class's neuron has in the simulator, with the slider at `position`: the lowest
// current it fires at within 3000 steps (--fi), and at the slider's current the rates of its
// first two and its last two resets (--summary).
function nativeFi(cell, position) {
  const rows = native(["--cell", cell, "--fi", "--steps", "3000"])
    .lines.slice(1)
    .map((line) => line.split(",").map(Number));
  const at = ["--cell", cell, "--position", String(position), "--steps", "3000", "--summary"];
  const resets = (native(at).lines.find((line) => line.startsWith("reset_steps:")) ?? "")
    .split(" ")
    .slice(1)
    .map(Number);
  const rate = (from, to) => (from === undefined || to === undefined ? 0 : 1000 / (to - from));
  return {
    from: rows.find((row) => row[2] > 0)?.[1] ?? null,
    current: rows[position][1],
    initial: rate(resets[0], resets[1]),
    adapted: rate(resets.at(-2), resets.at(-1)),
  };
}

// The f-I curve's summary against the simulator's, each figure to its one decimal.
async function shownFi(page, cell) {
  const position = await page.$eval("#current", (input) => Number(input.value));
  const expected = nativeFi(cell, position);
  const summary = await text(page, "#fi-summary");
  const figure = (pattern) => {
    const found = pattern.exec(summary);
    return found === null ? null : Number(found[1].replace(/,/g, ""));
  };
  const shown = {
    from: figure(/fires from ([-\d.,]+) pA/),
    current: figure(/At ([-\d.,]+) pA:/),
    initial: figure(/initial rate ([\d.,]+) Hz/),
    adapted: figure(/adapted ([\d.,]+) Hz/),
  };
  const problems = [];
  for (const [name, value] of Object.entries(expected)) {
    const agree =
      value === null ? shown[name] === null : Math.abs(shown[name] - value) <= 0.05 + 1e-9;
    if (!agree) problems.push(`${cell}: "${summary}", the simulator's ${name} ${value}`);
  }
  return problems;
}

// A request that runs the slider's neurons (bench-page.mjs counts the same): the f-I sweep (not
// the range's zero steps), the bifurcation diagram's spiking regime, or both in one pass.
const sweepRequest = (request) =>
  request.method === "sliderSweeps" ||
  (request.method === "bifurcation" && request.args[1] === true) ||
  (request.method === "fiSweep" && request.args[1] > 0);

// Problems unless `requests` ran `cell`'s neurons once: one pass, its shares each on a worker.
function onePass(requests, cell) {
  const sweeps = requests.filter(sweepRequest);
  const shares = sweeps[0]?.args[2] ?? 0;
  const asked = (request) =>
    `${request.method}(${request.args[0]?.cell}) ${request.args[1]}/${request.args[2]}`;
  const dealt = sweeps.map(asked).sort();
  const wanted = Array.from(
    { length: shares },
    (_, share) => `sliderSweeps(${cell}) ${share}/${shares}`,
  );
  const workers = new Set(sweeps.map((request) => request.worker));
  return shares > 0 && dealt.join() === wanted.join() && workers.size === shares
    ? []
    : [`for ${cell} the workers were asked: ${dealt.join("; ") || "nothing"}`];
}

async function sharedSweeps(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors, undefined, watchWorkers);
  const requests = () => page.evaluate(() => window.workerRequests);
  const fiShown = () =>
    page.waitForFunction(
      () =>
        /^It /.test(document.getElementById("fi-summary").textContent) &&
        !document.getElementById("fi-compute").disabled,
      { timeout: 0, polling: 100 },
    );
  const verdictShown = () =>
    page.waitForFunction(
      () => document.getElementById("bifurcation-verdict").dataset.verdict !== undefined,
      { timeout: 0, polling: 100 },
    );
  // Another class, the f-I curve asked for again, the slider to the top of the class's range.
  const choose = async (cell, title) => {
    await page.select("#cell", cell);
    await page.waitForFunction(
      (t) => document.getElementById("neuron-title").textContent.startsWith(t),
      {},
      title,
    );
    await page.click("#fi-compute");
    await page.focus("#current");
    await page.keyboard.press("End");
  };
  const [rs, lts] = verdicts;

  // The bifurcation view, then the f-I curve of the same neuron: the curve takes the view's.
  const opened = [];
  await (await button(page, "Show the bifurcation view")).click();
  await verdictShown();
  opened.push(...onePass(await requests(), "rs"));
  const before = (await requests()).length;
  await page.click("#fi-compute");
  await fiShown();
  const more = (await requests()).slice(before).filter(sweepRequest);
  if (more.length > 0) opened.push(`the f-I curve asked ${more.map((r) => r.method).join(", ")}`);
  check("the f-I curve opened after the bifurcation view takes its runs", [
    ...opened,
    ...(await shownFi(page, "rs")),
    ...(await shownVerdict(page, rs)),
    ...errors,
  ]);

  // Both shown, another class: one pass of its runs for both, and each its own figures.
  const changed = [];
  const atChange = (await requests()).length;
  await choose("lts", "Low-Threshold");
  await fiShown();
  await verdictShown();
  changed.push(...onePass((await requests()).slice(atChange), "lts"));
  changed.push(...(await shownFi(page, "lts")), ...(await shownVerdict(page, lts)));
  check("both panels shown, the neuron changed: one pass of the runs, each panel its figures", [
    ...changed,
    ...errors,
  ]);

  // The thalamocortical neuron's answers held back while the class changes on to RS, then
  // given: both panels keep RS's.
  const stale = [];
  await page.evaluate(() => {
    // The runs' requests only: the change itself asks the core for tc's slider range.
    window.holdAnswers = ({ method, args }) =>
      args[0]?.cell === "tc" &&
      (method === "sliderSweeps" ||
        method === "bifurcation" ||
        (method === "fiSweep" && args[1] > 0));
  });
  const atHold = (await requests()).length;
  await choose("tc", "Thalamocortical");
  const waiting = await text(page, "#fi-summary");
  if (!/^Computing/.test(waiting)) stale.push(`with tc's answers held the curve says "${waiting}"`);
  const heldFor = (await requests()).slice(atHold);
  stale.push(...onePass(heldFor, "tc"));
  await choose("rs", "Regular");
  await fiShown();
  await verdictShown();
  stale.push(...onePass((await requests()).slice(atHold + heldFor.length), "rs"));
  await page.evaluate(() => window.releaseAnswers());
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
  stale.push(...(await shownFi(page, "rs")), ...(await shownVerdict(page, rs)));
  check("the neuron changed while the former one's runs are under way: none of them shown", [
    ...stale,
    ...errors,
  ]);

  // The view closed, another class and its f-I curve, the view opened: it takes the curve's.
  const later = [];
  await (await button(page, "Hide the bifurcation view")).click();
  const atClosed = (await requests()).length;
  await choose("lts", "Low-Threshold");
  await fiShown();
  const curveAsked = (await requests()).slice(atClosed);
  later.push(...onePass(curveAsked, "lts"));
  await (await button(page, "Show the bifurcation view")).click();
  await verdictShown();
  const viewAsked = (await requests()).slice(atClosed + curveAsked.length).filter(sweepRequest);
  if (viewAsked.length > 0)
    later.push(`the view asked ${viewAsked.map((r) => r.method).join(", ")}`);
  later.push(...(await shownFi(page, "lts")), ...(await shownVerdict(page, lts)));
  check("the bifurcation view opened after the f-I curve takes its runs", [...later, ...errors]);
  await page.close();
}

// Copy link carries the protocol and the views open; a link of version 1 still opens; a damaged
// protocol or view is refused with the reason and nothing of the link applied.
const fragment = (setUp) =>
  `#setup=${deflateRawSync(Buffer.from(JSON.stringify(setUp))).toString("base64url")}`;
const firstVersion = { version: 1, cell: "tc", params: {}, position: 800, span: 1000 };
const damagedLinks = [
  {
    what: "a refused protocol",
    setUp: {
      ...firstVersion,
      version: 2,
      protocol: "rsneuron-protocol,1\nsine,0,100,10,2000,0\n",
      views: [],
    },
    reason: /line 2: a sine's frequency/,
  },
  {
    what: "a protocol that is no protocol file",
    setUp: { ...firstVersion, version: 2, protocol: "pulse,1,2,3\n", views: [] },
    reason: /its protocol is not a protocol file/,
  },
  {
    what: "a view the page lacks",
    setUp: { ...firstVersion, version: 2, protocol: "", views: ["radar"] },
    reason: /no view "radar"/,
  },
  {
    what: "views that are not names",
    setUp: { ...firstVersion, version: 2, protocol: "", views: [3] },
    reason: /views/,
  },
  { what: "no views", setUp: { ...firstVersion, version: 2, protocol: "" }, reason: /missing/ },
];

async function links(browser, url) {
  const problems = [];
  const errors = [];
  const page = await openPage(browser, url, errors);
  await page.select("::-p-aria([name='Example'])", "2"); // the pulse train
  await (await button(page, "Apply protocol")).click();
  await page.waitForFunction(() =>
    /^Applied: 1 segment /.test(document.querySelector(".protocol-state").textContent),
  );
  await (await button(page, "Show the phase plane")).click();
  await (await button(page, "Copy link")).click();
  await page.waitForFunction(() => location.hash.startsWith("#setup="));
  const hash = await page.evaluate(() => location.hash);
  await page.close();
  const opened = await openPage(browser, new URL(url.href + hash), errors);
  const state = await text(opened, ".protocol-state");
  if (!/^Applied: 1 segment /.test(state)) problems.push(`the link's protocol: "${state}"`);
  const record = await opened.$eval("#segment-0-0", (input) =>
    [...input.closest("fieldset").querySelectorAll("input")].map((i) => i.value).join(","),
  );
  if (record !== "100,10,100,10,200") problems.push(`the link's segment is ${record}`);
  const open = await opened.$$eval("#phase-toggle, #bifurcation-toggle", (all) =>
    all.map((b) => `${b.id}=${b.getAttribute("aria-expanded")}`).join(" "),
  );
  if (open !== "phase-toggle=true bifurcation-toggle=false") problems.push(`views: ${open}`);
  await opened.close();
  // Made before: no protocol, no views.
  const old = await openPage(browser, new URL(url.href + fragment(firstVersion)), errors);
  const oldStatus = await text(old, "#status");
  const oldProtocol = await text(old, ".protocol-state");
  if (oldStatus !== "The link's set-up is applied." || !/^No protocol/.test(oldProtocol))
    problems.push(`a version 1 link: "${oldStatus}", "${oldProtocol}"`);
  await old.close();
  for (const damaged of damagedLinks) {
    const tab = await openPage(browser, new URL(url.href + fragment(damaged.setUp)), errors);
    const status = await text(tab, "#status");
    const title = await text(tab, "#neuron-title");
    if (
      !/^This link is damaged and nothing of it was applied/.test(status) ||
      !damaged.reason.test(status)
    )
      problems.push(`${damaged.what}: "${status}"`);
    if (title !== "Regular Spiking (RS) Neuron")
      problems.push(`${damaged.what}: the page shows "${title}"`);
    await tab.close();
  }
  check("links carry the protocol and the views; version 1 opens; damaged ones refused", [
    ...problems,
    ...errors,
  ]);
}

async function layout(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  await page.select("::-p-aria([name='Example'])", "0");
  await (await button(page, "Show the phase plane")).click();
  await (await button(page, "Show the bifurcation view")).click();
  for (const [width, height] of layoutSizes) {
    problems.push(...(await noSidewaysScroll(page, width, height)));
  }
  check("the panels open: no sideways scrolling from 360 to 1920 px", [...problems, ...errors]);
  await page.close();
}

// The new panels with a run through the pre-pulse protocol on the thalamocortical neuron.
async function screenshots(browser, url) {
  for (const [width, height] of [
    [1280, 800],
    [390, 844],
  ]) {
    const errors = [];
    const page = await openPage(browser, url, errors);
    await page.setViewport({ width, height });
    await (await button(page, "Show the phase plane")).click();
    await (await button(page, "Show the bifurcation view")).click();
    // 45.5 pA, below the threshold, and the pulse train's 200 pA pulses on top: a spike each.
    await page.select("::-p-aria([name='Example'])", "2");
    await (await button(page, "Apply protocol")).click();
    await page.focus("#current");
    await page.keyboard.press("Home");
    for (let i = 0; i < 650; ++i) await page.keyboard.press("ArrowRight");
    await page.click("#fi-compute");
    await runFor(page, 1100);
    await page.waitForFunction(
      () => /^It /.test(document.getElementById("fi-summary").textContent),
      { timeout: 0 },
    );
    await page.waitForFunction(
      () => document.getElementById("bifurcation-verdict").dataset.verdict !== undefined,
      { timeout: 0 },
    );
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );
    // The new panels and whatever lies between them, across the page's width.
    const boxes = await page.$$eval(
      ["#protocol-panel", "#phase-panel", "#bifurcation-panel"].join(","),
      (all) =>
        all.map((panel) => {
          const box = panel.getBoundingClientRect();
          return { top: box.top + window.scrollY, bottom: box.bottom + window.scrollY };
        }),
    );
    const top = Math.min(...boxes.map((box) => box.top)) - 8;
    const bottom = Math.max(...boxes.map((box) => box.bottom)) + 8;
    const shot = join(shotsDir, `web-views-${width}.png`);
    await page.screenshot({
      path: shot,
      clip: { x: 0, y: top, width, height: bottom - top },
      captureBeyondViewport: true,
    });
    console.log(`wrote ${shot}`);
    await page.close();
  }
}

const { browser, url, close } = await startChromium(site);
try {
  await builtProtocol(browser, url);
  await refusedValues(browser, url);
  await rebound(browser, url);
  await phasePlane(browser, url);
  await bifurcation(browser, url);
  await sharedSweeps(browser, url);
  await links(browser, url);
  await layout(browser, url);
  if (shotsDir !== null) await screenshots(browser, url);
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}
endChecks("the views' checks passed");

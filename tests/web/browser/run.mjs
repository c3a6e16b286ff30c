// The core in Chromium against the native simulator, which this script runs itself:
//   (a) every case of ../simulator_cases.txt through the worker's runSimulator: stdout, stderr,
//       exit code and written files byte for byte;
//   (b) runs made through the run API: v, u and each step's current to the bit against the
//       simulator's CSV, the reset steps against its summary, the run file written by the run
//       replayed by the simulator, the Brian 2 script and a lesson's verdicts;
//   (c) the f-I sweep through the worker against the simulator's --fi;
//   (d) the phase plane and the bifurcation diagram of the regular-spiking neuron against the
//       theory of its linear form, and a lesson as read against the simulator's --check.
// RSN_WEB_VERBOSE=1 names each case as it ends. With --bench it times a step and the f-I sweep
// instead, in Chromium and natively.
//   node tests/web/browser/run.mjs NATIVE_SIM [BUILD_WEB] [--bench]
// Chromium is /usr/bin/chromium (or $CHROMIUM), headless, with a fresh profile; the page is
// served from 127.0.0.1, no other host resolves, and a request elsewhere fails the test.
import { spawnSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium } from "./chromium.mjs";
import { parseFloat32Bits } from "./exact-float.mjs";
import { serve } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, "../../..");
const flags = process.argv.slice(2).filter((arg) => arg.startsWith("--"));
const [nativeArg, buildArg = join(source, "build-web")] = process.argv
  .slice(2)
  .filter((arg) => !arg.startsWith("--"));
if (nativeArg === undefined) {
  console.error("usage: node tests/web/browser/run.mjs NATIVE_SIM [BUILD_WEB] [--bench]");
  process.exit(2);
}
const native = resolve(nativeArg);
const buildWeb = resolve(buildArg);
const bench = flags.includes("--bench");
for (const file of ["rsneuron-core.js", "rsneuron-core-worker.js", "rsneuron-core-wasm.wasm"]) {
  if (!existsSync(join(buildWeb, "core", file))) {
    console.error(`run.mjs: ${join(buildWeb, "core", file)} is missing (tools/web.sh build)`);
    process.exit(2);
  }
}

const work = mkdtempSync(join(tmpdir(), "rsneuron-web-browser-"));
const dataLines = (name) =>
  readFileSync(join(source, "tests/web", name), "utf8")
    .split("\n")
    .filter((line) => line !== "" && !line.startsWith("#"));
const inputs = dataLines("simulator_inputs.txt").map((path) => join(source, path));
const inputBytes = new Map(inputs.map((path) => [basename(path), readFileSync(path)]));

// A folder of its own holding the input files.
let folders = 0;
function caseFolder() {
  const folder = join(work, `case-${++folders}`);
  mkdirSync(folder);
  for (const path of inputs) {
    copyFileSync(path, join(folder, basename(path)));
  }
  return folder;
}

// Every file under `folder` that is not one of `given` as it was given, by its path inside it.
function writtenFiles(folder, given, prefix = "") {
  const files = {};
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) {
      Object.assign(files, writtenFiles(path, given, `${prefix}${name}/`));
    } else {
      const bytes = readFileSync(path);
      const before = prefix === "" ? given.get(name) : undefined;
      if (before === undefined || !before.equals(bytes)) {
        files[prefix + name] = bytes;
      }
    }
  }
  return files;
}

// The native simulator in a fresh folder (with `extra` files, name to text, beside the inputs):
// its output, exit code and written files.
function runNative(args, extra = {}) {
  const folder = caseFolder();
  const given = new Map(inputBytes);
  for (const [name, content] of Object.entries(extra)) {
    writeFileSync(join(folder, name), content);
    given.set(name, Buffer.from(content));
  }
  const result = spawnSync(native, args, { cwd: folder, maxBuffer: 1 << 30 });
  if (result.error) {
    throw result.error;
  }
  return {
    stdout: result.stdout,
    stderr: result.stderr,
    exitCode: result.status ?? -1,
    files: writtenFiles(folder, given),
    folder,
  };
}

let passed = 0;
const failures = [];
function check(name, problems) {
  if (process.env.RSN_WEB_VERBOSE) {
    console.log(`done: ${name}`);
  }
  if (problems.length === 0) {
    passed += 1;
  } else {
    failures.push(name);
    console.error(`FAILED: ${name}: ${problems.join("; ")}`);
  }
}

// The first index where two arrays differ, or -1.
function firstDifference(x, y) {
  const length = Math.max(x.length, y.length);
  for (let i = 0; i < length; ++i) {
    if (x[i] !== y[i]) {
      return i;
    }
  }
  return -1;
}

function sameArray(what, expected, actual, problems) {
  const at = firstDifference(expected, actual);
  if (at >= 0) {
    problems.push(
      `${what} differ at ${at} (native ${expected[at]}, web ${actual[at]}; ` +
        `lengths ${expected.length}, ${actual.length})`,
    );
  }
}

// The simulator's CSV (step,I,v,u) as the bits of each column.
function csvColumns(text) {
  const lines = text.split("\n").filter((line) => line !== "");
  if (lines[0] !== "step,I,v,u") {
    throw new Error(`not the simulator's CSV: '${lines[0]}'`);
  }
  const columns = { current: [], v: [], u: [] };
  for (const line of lines.slice(1)) {
    const [, current, v, u] = line.split(",");
    columns.current.push(parseFloat32Bits(current));
    columns.v.push(parseFloat32Bits(v));
    columns.u.push(parseFloat32Bits(u));
  }
  return columns;
}

function resetStepsOfSummary(text) {
  const line = text.split("\n").find((l) => l.startsWith("reset_steps:"));
  if (line === undefined) {
    throw new Error("the summary has no reset_steps");
  }
  return line
    .slice("reset_steps:".length)
    .trim()
    .split(" ")
    .filter((word) => word !== "")
    .map(Number);
}

const text = (path) => readFileSync(join(source, path), "utf8");

// (b): runs through the run API and the simulator's arguments for the same run.
const runCases = [
  {
    name: "rs at 70 pA",
    options: { current: 70 },
    steps: 1000,
    args: ["--current", "70", "--steps", "1000"],
  },
  {
    name: "tc with the rebound protocol",
    options: { neuron: { cell: "tc" }, protocolText: text("docs/tc-rebound.txt") },
    steps: 600,
    args: ["--cell", "tc", "--steps", "600", "--protocol", "tc-rebound.txt"],
  },
  {
    name: "ib edited (numbers and texts)",
    options: { neuron: { cell: "ib", params: { d: 200, C: "150.5" } }, current: 500 },
    steps: 1000,
    args: [
      "--cell",
      "ib",
      "--param",
      "d=200",
      "--param",
      "C=150.5",
      "--current",
      "500",
      "--steps",
      "1000",
    ],
  },
  {
    name: "fs at tau 0.1 ms",
    options: { neuron: { cell: "fs", params: { tau: 0.1, vb: -50 } }, current: 350 },
    steps: 500,
    args: [
      "--cell",
      "fs",
      "--param",
      "tau=0.1",
      "--param",
      "vb=-50",
      "--current",
      "350",
      "--steps",
      "500",
    ],
  },
  {
    name: "every protocol segment on rtn",
    options: {
      neuron: { cell: "rtn" },
      protocolText: text("tests/data/every-segment.txt"),
      current: -50,
    },
    steps: 1500,
    args: [
      "--cell",
      "rtn",
      "--protocol",
      "every-segment.txt",
      "--current",
      "-50",
      "--steps",
      "1500",
    ],
  },
  {
    name: "a run file played to its end, checked against its lesson",
    options: { runFileText: text("tests/data/rebound.rsnrun") },
    steps: 1e9,
    args: ["--replay", "rebound.rsnrun"],
    lesson: "06-rebound.lesson",
  },
  {
    name: "rs with the current changed and a state placed during the run",
    options: { current: 70 },
    steps: 300,
    changes: [
      { current: 40, steps: 250 },
      { place: [-70, 5], steps: 200 },
      { current: 55.5, place: [-50, -3], steps: 250 },
    ],
    args: ["--replay", "changes.rsnrun"],
    files: {
      "changes.rsnrun": [
        "rsneuron-run,1",
        "state,1,-60,0",
        "current,1,70",
        "current,301,40",
        "state,551,-70,5",
        "state,751,-50,-3",
        "current,751,55.5",
        "end,1000",
        "",
      ].join("\n"),
    },
  },
  {
    name: "an overflow fault",
    options: { start: { v: -60, u: 3e38 } },
    steps: 5000,
    args: ["--u0", "3e38", "--steps", "5000"],
  },
];

// (c): f-I sweeps through the worker and the simulator's arguments for them.
const sweepCases = [
  { neuron: {}, steps: 3000, args: ["--fi", "--steps", "3000"] },
  { neuron: { cell: "fs" }, steps: 1000, args: ["--cell", "fs", "--fi", "--steps", "1000"] },
  {
    neuron: { cell: "tc", params: { d: 50 } },
    steps: 1000,
    args: ["--cell", "tc", "--param", "d=50", "--fi", "--steps", "1000"],
  },
  { neuron: {}, steps: 0, args: ["--fi", "--steps", "0"] },
  // Dealt out to two workers and put together.
  { neuron: {}, steps: 3000, args: ["--fi", "--steps", "3000"], shared: true },
  {
    neuron: { cell: "lts" },
    steps: 1000,
    args: ["--cell", "lts", "--fi", "--steps", "1000"],
    shared: true,
  },
];

async function simulatorCases(page) {
  const files = {};
  for (const [name, bytes] of inputBytes) {
    files[name] = bytes.toString("base64");
  }
  for (const line of dataLines("simulator_cases.txt")) {
    // A case that needs Qt is refused there, as by every build without Qt.
    const qtOnly = line.startsWith("qt-only:");
    const args = line
      .replace(/^qt-only:/, "")
      .split(/\s+/)
      .filter((word) => word !== "");
    const expected = qtOnly
      ? {
          stdout: Buffer.alloc(0),
          stderr: Buffer.from("rsneuron-sim: --png is not in this build (built without Qt)\n"),
          exitCode: 2,
          files: {},
        }
      : runNative(args);
    const actual = await page.evaluate((a, f) => window.testing.runSimulator(a, f), args, files);
    const problems = [];
    for (const part of ["stdout", "stderr"]) {
      if (!expected[part].equals(Buffer.from(actual[part], "base64"))) {
        problems.push(`${part} differs`);
      }
    }
    if (expected.exitCode !== actual.exitCode) {
      problems.push(`exit code ${actual.exitCode}, not ${expected.exitCode}`);
    }
    const names = [...new Set([...Object.keys(expected.files), ...Object.keys(actual.files)])];
    for (const name of names) {
      const web = actual.files[name];
      if (
        expected.files[name] === undefined ||
        web === undefined ||
        !expected.files[name].equals(Buffer.from(web, "base64"))
      ) {
        problems.push(`written file ${name} differs`);
      }
    }
    check(`rsneuron-sim ${line}`, problems);
  }
}

async function runApiCases(page) {
  for (const runCase of runCases) {
    const lesson = runCase.lesson && { text: text(`lesson/builtin/${runCase.lesson}`), page: 0 };
    let checkPage = 0;
    if (lesson) {
      const checked = runNative(["--check", runCase.lesson, "rebound.rsnrun"]);
      checkPage = Number(/^page (\d+):/.exec(checked.stdout.toString())?.[1] ?? 0);
      lesson.page = checkPage;
      lesson.expected = checked.stdout
        .toString()
        .split("\n")
        .slice(1)
        .filter((l) => l !== "");
    }
    const actual = await page.evaluate(
      (options, steps, changes, l) => window.testing.run(options, steps, changes, l),
      runCase.options,
      runCase.steps,
      runCase.changes ?? [],
      lesson ? { text: lesson.text, page: lesson.page } : null,
    );
    const problems = [];
    const files = runCase.files ?? {};
    const csv = runNative(runCase.args, files);
    const expected = csvColumns(csv.stdout.toString());
    sameArray("v", expected.v, actual.v, problems);
    sameArray("u", expected.u, actual.u, problems);
    sameArray("I", expected.current, actual.current, problems);
    if (csv.exitCode !== 0) {
      if (actual.fault !== csv.stderr.toString().trimEnd()) {
        problems.push(`fault '${actual.fault}', not '${csv.stderr.toString().trimEnd()}'`);
      }
    } else {
      if (actual.fault !== null) {
        problems.push(`a fault the simulator has not: ${actual.fault}`);
      }
      const summary = runNative([...runCase.args, "--summary"], files);
      sameArray(
        "reset steps",
        resetStepsOfSummary(summary.stdout.toString()),
        actual.resetSteps,
        problems,
      );
      // The run file the run wrote, replayed by the simulator, is the same run.
      writeFileSync(join(summary.folder, "written.rsnrun"), actual.runFile);
      const replayed = spawnSync(native, ["--replay", "written.rsnrun"], {
        cwd: summary.folder,
        maxBuffer: 1 << 30,
      });
      const again = csvColumns(replayed.stdout.toString());
      sameArray("v of the written run file", again.v, actual.v, problems);
      sameArray("I of the written run file", again.current, actual.current, problems);
      const brian = runNative([...runCase.args, "--export-brian2", "out.py"], files);
      const script =
        brian.exitCode === 0
          ? brian.files["out.py"].toString()
          : `refused: ${brian.stderr
              .toString()
              .replace(/^rsneuron-sim: --export-brian2: /, "")
              .trimEnd()}`;
      if (script !== actual.brian) {
        problems.push("the Brian 2 script differs");
      }
    }
    if (lesson) {
      const lines = actual.check.tasks.map(
        (t) => `${t.met ? "met" : "not met"}: ${t.text} (${t.figure})`,
      );
      sameArray("lesson verdicts", lesson.expected, lines, problems);
      if (checkPage === 0) {
        problems.push("the simulator named no page");
      }
    }
    check(`run API: ${runCase.name}`, problems);
  }
}

async function sweepApiCases(page) {
  for (const sweep of sweepCases) {
    const actual = await page.evaluate(
      (n, s, shared) => window.testing.fiSweep(n, s, shared),
      sweep.neuron,
      sweep.steps,
      sweep.shared === true,
    );
    const expected = runNative(sweep.args);
    const problems = [];
    const rows = expected.stdout
      .toString()
      .split("\n")
      .filter((l) => l !== "")
      .slice(1)
      .map((l) => l.split(","));
    sameArray(
      "positions",
      rows.map((r) => Number(r[0])),
      actual.position,
      problems,
    );
    sameArray(
      "currents",
      rows.map((r) => parseFloat32Bits(r[1])),
      actual.current,
      problems,
    );
    sameArray(
      "resets",
      rows.map((r) => Number(r[2])),
      actual.resets,
      problems,
    );
    sameArray(
      "first resets",
      rows.map((r) => (r[3] === "" ? 0 : Number(r[3]))),
      actual.firstReset,
      problems,
    );
    if (expected.exitCode !== 0 || actual.faulted.some((f) => f !== 0)) {
      problems.push("a sweep faulted");
    }
    const where = sweep.shared ? " (on two workers)" : "";
    check(`f-I sweep${where}: rsneuron-sim ${sweep.args.join(" ")}`, problems);
  }
  for (const cell of ["rs", "tc"]) {
    const agreement = await page.evaluate(
      (c) => window.testing.spikingOnTwoAgainstOne({ cell: c }),
      cell,
    );
    const problems = [];
    if (agreement.positions !== 1001 || agreement.fired === 0) {
      problems.push(`${agreement.positions} positions, ${agreement.fired} firing`);
    }
    if (agreement.differ.length > 0) {
      problems.push(`positions ${agreement.differ.slice(0, 5).join(", ")} differ`);
    }
    check(`spiking regime of ${cell} on two workers as on one`, problems);
  }
  // One pass of the slider's runs: the f-I sweep and the bifurcation diagram exactly as the two
  // calls give them apart, on one worker and dealt out to two.
  for (const neuron of [{ cell: "rs" }, { cell: "fs" }]) {
    const compared = await page.evaluate(
      (n) => window.testing.sliderSweepsAgainstApart(n),
      neuron,
    );
    const problems = [];
    if (compared.positions !== 1001 || compared.firing === 0 || compared.spiking === 0) {
      problems.push(
        `${compared.positions} positions, ${compared.firing} firing, ${compared.spiking} with a spiking band`,
      );
    }
    for (const [where, differ] of [
      ["on one worker", compared.onOne],
      ["on two workers", compared.onTwo],
    ]) {
      if (differ.length > 0) {
        problems.push(`${where}: ${differ.join(", ")} differ`);
      }
    }
    check(`one pass of ${neuron.cell}: the f-I sweep and the bifurcation diagram as apart`, problems);
  }
  // A neuron refused: the reason the f-I sweep gives.
  const refusals = await page.evaluate(() => {
    const refused = { cell: "rs", params: { k: "fast" } };
    return Promise.all(
      [window.core.fiSweep(refused, 3000), window.core.sliderSweeps(refused)].map((asked) =>
        asked.then(
          () => "",
          (error) => error.message,
        ),
      ),
    );
  });
  check(
    "one pass of a refused neuron: the f-I sweep's reason",
    refusals[0] !== "" && refusals[1] === refusals[0]
      ? []
      : [`the f-I sweep: "${refusals[0]}", the one pass: "${refusals[1]}"`],
  );
}

// The regular-spiking neuron's parameters as the model holds them (32-bit floats).
const rs = { C: 100, vr: -60, vt: -40, k: Math.fround(0.7), a: Math.fround(0.03), b: -2 };

// Its equilibria at current I from the quadratic k x (x - (vt - vr)) - b x + I = 0 (x = v - vr),
// each with its kind from the trace and determinant of the Jacobian.
function rsEquilibria(I) {
  const p = rs.k * (rs.vt - rs.vr) + rs.b;
  const discriminant = p * p - 4 * rs.k * I;
  if (discriminant < 0) {
    return [];
  }
  return [-1, 1].map((sign) => {
    const v = rs.vr + (p + sign * Math.sqrt(discriminant)) / (2 * rs.k);
    const fv = (rs.k * (2 * v - rs.vr - rs.vt)) / rs.C;
    const trace = fv - rs.a;
    const determinant = -fv * rs.a + (rs.a * rs.b) / rs.C;
    const kind =
      determinant < 0
        ? "saddle"
        : `${trace < 0 ? "stable" : "unstable"} ` +
          `${trace * trace >= 4 * determinant ? "node" : "focus"}`;
    return { v, u: rs.b * (v - rs.vr), kind };
  });
}

function near(what, expected, actual, problems, tolerance = 1e-9) {
  if (!(Math.abs(expected - actual) <= tolerance * Math.max(1, Math.abs(expected)))) {
    problems.push(`${what}: ${actual}, not ${expected}`);
  }
}

// The phase plane and the bifurcation diagram against the theory of the linear form, and a
// lesson as read against the simulator's --check.
async function dynamicsAndLessons(page) {
  const saddleNode = (rs.k * (rs.vt - rs.vr) + rs.b) ** 2 / (4 * rs.k);
  for (const current of [0, 30, 60]) {
    const plane = await page.evaluate(
      (c) =>
        window.core.phasePlane({ current: c, samples: 50, columns: 4, rows: 3 }).then((p) => ({
          ...p,
          v: Array.from(p.v),
          vNullcline: Array.from(p.vNullcline),
          uNullcline: Array.from(p.uNullcline),
          fieldV: Array.from(p.fieldV),
          fieldU: Array.from(p.fieldU),
          fieldDv: Array.from(p.fieldDv),
          fieldDu: Array.from(p.fieldDu),
        })),
      current,
    );
    const problems = [];
    const expected = rsEquilibria(current);
    if (plane.equilibria.length !== expected.length) {
      problems.push(`${plane.equilibria.length} equilibria, not ${expected.length}`);
    }
    expected.forEach((e, i) => {
      const got = plane.equilibria[i] ?? { v: NaN, u: NaN, kind: "none" };
      near(`equilibrium ${i} v`, e.v, got.v, problems);
      near(`equilibrium ${i} u`, e.u, got.u, problems);
      if (got.kind !== e.kind) {
        problems.push(`equilibrium ${i} is a ${got.kind}, not a ${e.kind}`);
      }
    });
    near("saddle-node current", saddleNode, plane.saddleNodeCurrent, problems);
    plane.v.forEach((v, i) => {
      near(
        `v-nullcline at ${v}`,
        rs.k * (v - rs.vr) * (v - rs.vt) + current,
        plane.vNullcline[i],
        problems,
      );
      near(`u-nullcline at ${v}`, rs.b * (v - rs.vr), plane.uNullcline[i], problems);
    });
    if (plane.fieldV.length !== 12) {
      problems.push(`a field of ${plane.fieldV.length} arrows, not 4 x 3`);
    }
    plane.fieldV.forEach((v, i) => {
      const u = plane.fieldU[i];
      near(
        `dv at (${v}, ${u})`,
        (rs.k * (v - rs.vr) * (v - rs.vt) - u + current) / rs.C,
        plane.fieldDv[i],
        problems,
      );
      near(`du at (${v}, ${u})`, rs.a * (rs.b * (v - rs.vr) - u), plane.fieldDu[i], problems);
    });
    check(`phase plane: rs at ${current} pA`, problems);
  }
  {
    const diagram = await page.evaluate(() =>
      window.core
        .bifurcation({}, false)
        .then((d) => ({ restLoss: d.restLoss, verdict: d.verdict, points: d.points })),
    );
    const problems = [];
    if (diagram.restLoss.kind !== "saddle-node") {
      problems.push(`rest lost at a ${diagram.restLoss.kind}`);
    }
    near("rest lost at", saddleNode, diagram.restLoss.current, problems, 1e-6);
    if (diagram.verdict !== "integrator") {
      problems.push(`a ${diagram.verdict}, not an integrator`);
    }
    check("bifurcation: rs loses rest at the saddle-node and integrates", problems);
  }
  {
    const checked = runNative(["--check", "06-rebound.lesson", "rebound.rsnrun"]);
    const lines = checked.stdout
      .toString()
      .split("\n")
      .filter((l) => l !== "");
    const [, number, title] = /^page (\d+): (.*)$/.exec(lines[0]) ?? [];
    const lesson = await page.evaluate(
      (t) => window.core.readLesson(t),
      text("lesson/builtin/06-rebound.lesson"),
    );
    const shown = lesson.pages[Number(number) - 1];
    const problems = [];
    if (shown === undefined || shown.title !== title) {
      problems.push(`page ${number} is '${shown?.title}', not '${title}'`);
    } else {
      sameArray(
        "task texts",
        lines.slice(1).map((l) => l.replace(/^(met|not met): /, "").replace(/ \([^()]*\)$/, "")),
        shown.tasks.map((t) => t.text),
        problems,
      );
    }
    const refused = await page.evaluate(() =>
      window.core.readLesson("rsneuron-lesson,1\nnosuch,1\n").then(
        () => "",
        (e) => e.message,
      ),
    );
    if (!/^line 2: /.test(refused)) {
      problems.push(`a refused lesson gave '${refused}'`);
    }
    check("lesson: 06-rebound read as --check reads it", problems);
  }
}

function nativeUserSeconds(args) {
  const timed = spawnSync(
    "bash",
    ["-c", 'TIMEFORMAT=%U; time "$@" >/dev/null', "bash", native, ...args],
    {
      encoding: "utf8",
    },
  );
  return Number(timed.stderr.trim().split("\n").pop());
}

async function benchmarks(page) {
  const steps = 1e7;
  const web = await page.evaluate(
    (b, n) => window.testing.timeRun({ current: 70 }, b, n),
    1e6,
    steps / 1e6,
  );
  const nativeSeconds = nativeUserSeconds([
    "--current",
    "70",
    "--steps",
    String(steps),
    "--summary",
  ]);
  const resets = resetStepsOfSummary(
    runNative(["--current", "70", "--steps", String(steps), "--summary"]).stdout.toString(),
  ).length;
  console.log(
    `step, RS at 70 pA, ${steps} steps: ` +
      `Chromium run API ${((web.ms * 1e6) / steps).toFixed(1)} ns/step ` +
      `(${(web.ms / 1000).toFixed(2)} s, ${web.resets} resets); ` +
      `native rsneuron-sim --summary ${((nativeSeconds * 1e9) / steps).toFixed(1)} ns/step ` +
      `(${nativeSeconds.toFixed(2)} s user, ${resets} resets)`,
  );
  const summaryArgs = ["--current", "70", "--steps", String(steps), "--summary"];
  const simulatorMs = await page.evaluate((a) => window.testing.timeSimulator(a), summaryArgs);
  console.log(
    `step, RS at 70 pA, ${steps} steps: Chromium rsneuron-sim --summary ` +
      `${((simulatorMs * 1e6) / steps).toFixed(1)} ns/step (${(simulatorMs / 1000).toFixed(2)} s)`,
  );
  const nativeSweep = nativeUserSeconds(["--fi", "--steps", "3000"]);
  for (const workers of [1, 2]) {
    const sweeps = [];
    for (let i = 0; i < 3; ++i) {
      sweeps.push(
        await page.evaluate((n, s, w) => window.testing.timeFiSweep(n, s, w), {}, 3000, workers),
      );
    }
    console.log(
      `RS f-I sweep, 1001 positions x 3000 steps, ${workers} worker(s): ` +
        `Chromium ${sweeps.map((ms) => ms.toFixed(0)).join(", ")} ms; ` +
        `native rsneuron-sim --fi ${(nativeSweep * 1000).toFixed(0)} ms user`,
    );
  }
}

const server = await serve({ build: buildWeb, page: join(here, "page") });
const profile = join(work, "profile");
const browser = await launchChromium(profile, {
  // Starting and each call may take long on a loaded machine: the test command's time limit
  // bounds the whole.
  protocolTimeout: 0,
  timeout: 0,
});
let pageErrors = [];
try {
  const page = await browser.newPage();
  page.on("pageerror", (error) => pageErrors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") {
      pageErrors.push(message.text());
    }
  });
  // Only observed: intercepting requests can hold up the worker's own fetches.
  page.on("request", (request) => {
    if (!request.url().startsWith(`${server.url}/`) && !request.url().startsWith("data:")) {
      pageErrors.push(`a request to ${request.url()}`);
    }
  });
  await page.goto(`${server.url}/page/index.html`);
  page.setDefaultTimeout(0);
  await page.waitForFunction("window.testingReady === true");
  if (bench) {
    await benchmarks(page);
  } else {
    await simulatorCases(page);
    await runApiCases(page);
    await sweepApiCases(page);
    await dynamicsAndLessons(page);
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
if (pageErrors.length > 0) {
  console.error(`FAILED: the page reported: ${pageErrors.join(" | ")}`);
  failures.push("page");
}
if (!bench) {
  console.log(`${passed} cases agree, ${failures.length} differ`);
}
process.exit(failures.length === 0 ? 0 : 1);

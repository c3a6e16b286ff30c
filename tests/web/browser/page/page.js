// The browser tests' page: the core's client on window.core, and helpers that carry bytes in
// and out of page.evaluate as base64 text.
import {
  CoreClient,
  bifurcationOnEvery,
  fiSweepOnEvery,
  sliderSweepsOnEvery,
} from "/build/core/rsneuron-core.js";

function toBase64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function fromBase64(text) {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

// The bits of each float, for exact comparison outside the page.
function bits(floats) {
  return Array.from(new Uint32Array(floats.buffer, floats.byteOffset, floats.length));
}

// Where two answers differ, bit for bit (typed arrays by their bytes, numbers as Object.is
// has them): the paths of the first few differences.
function differences(expected, actual, path = "", found = []) {
  if (found.length >= 10) {
    return found;
  }
  if (ArrayBuffer.isView(expected)) {
    const bytes = (array) => new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
    if (
      !ArrayBuffer.isView(actual) ||
      expected.constructor !== actual.constructor ||
      expected.length !== actual.length ||
      bytes(expected).some((byte, i) => byte !== bytes(actual)[i])
    ) {
      found.push(path);
    }
  } else if (typeof expected === "object" && expected !== null) {
    if (typeof actual !== "object" || actual === null || Array.isArray(expected) !== Array.isArray(actual)) {
      found.push(path);
      return found;
    }
    const keys = Object.keys(expected).sort();
    if (keys.join() !== Object.keys(actual).sort().join()) {
      found.push(`${path} (its keys)`);
    }
    for (const key of keys) {
      differences(expected[key], actual[key], `${path}.${key}`, found);
    }
  } else if (!Object.is(expected, actual)) {
    found.push(path);
  }
  return found;
}

window.core = new CoreClient();
// Two workers, for the sweeps dealt out in shares.
window.cores = [window.core, new CoreClient()];
window.testing = {
  async runSimulator(args, files) {
    const given = {};
    for (const [name, data] of Object.entries(files)) {
      given[name] = fromBase64(data);
    }
    const result = await window.core.runSimulator(args, given);
    const written = {};
    for (const [name, data] of Object.entries(result.files)) {
      written[name] = toBase64(data);
    }
    return {
      stdout: toBase64(result.stdout),
      stderr: toBase64(result.stderr),
      exitCode: result.exitCode,
      files: written,
    };
  },
  // A run made from `options`, advanced `steps` steps (a run file's run: until its end), then
  // for each of `changes` its current set and its state placed (where given) and advanced again;
  // its samples as bits, its run file, its Brian 2 script and its lesson's verdicts when asked.
  async run(options, steps, changes, lesson) {
    const run = await window.core.createRun(options);
    try {
      const parts = [await run.advance(steps)];
      for (const change of changes) {
        if (change.current !== undefined) {
          await run.setCurrent(change.current);
        }
        if (change.place !== undefined) {
          await run.placeState(change.place[0], change.place[1]);
        }
        parts.push(await run.advance(change.steps));
      }
      const joined = (key) => parts.flatMap((part) => bits(part[key]));
      const samples = parts[parts.length - 1];
      const answer = {
        v: joined("v"),
        u: joined("u"),
        current: joined("current"),
        resetSteps: parts.flatMap((part) => Array.from(part.resetSteps)),
        steps: samples.steps,
        playedToEnd: samples.playedToEnd,
        fault: samples.fault ?? null,
      };
      if (!samples.fault) {
        answer.runFile = await run.runFileText();
        answer.brian = await run.brianScript().catch((error) => `refused: ${error.message}`);
      }
      if (lesson) {
        answer.check = await run.checkLesson(lesson.text, lesson.page);
      }
      return answer;
    } finally {
      await run.dispose();
    }
  },
  async fiSweep(neuron, steps, shared = false) {
    const sweep = shared
      ? await fiSweepOnEvery(window.cores, neuron, steps)
      : await window.core.fiSweep(neuron, steps);
    return {
      position: Array.from(sweep.position),
      current: bits(sweep.current),
      resets: Array.from(sweep.resets),
      firstReset: Array.from(sweep.firstReset),
      faulted: Array.from(sweep.faulted),
    };
  },
  // Advances a run of `options` by `batch` steps `batches` times; milliseconds taken.
  async timeRun(options, batch, batches) {
    const run = await window.core.createRun(options);
    const start = performance.now();
    let resets = 0;
    for (let i = 0; i < batches; ++i) {
      resets += (await run.advance(batch)).resetSteps.length;
    }
    const ms = performance.now() - start;
    await run.dispose();
    return { ms, resets };
  },
  // The spiking regime of the bifurcation diagram on two workers against one: the positions
  // whose band or resets differ.
  async spikingOnTwoAgainstOne(neuron) {
    const one = await window.core.bifurcation(neuron, true);
    const two = await bifurcationOnEvery(window.cores, neuron);
    const same = (a, b) => a.length === b.length && bits(a).every((x, i) => x === bits(b)[i]);
    const differ = [];
    one.spiking.forEach((sample, i) => {
      const other = two.spiking[i];
      if (
        other === undefined ||
        !same(
          Float32Array.of(sample.vLow, sample.vHigh),
          Float32Array.of(other.vLow, other.vHigh),
        ) ||
        !same(sample.resetU, other.resetU) ||
        sample.faulted !== other.faulted
      ) {
        differ.push(i);
      }
    });
    const fired = one.spiking.filter((sample) => sample.resetU.length > 0).length;
    return { positions: one.spiking.length, fired, differ };
  },
  // The f-I sweep over 3000 steps and the bifurcation diagram of one pass, on one worker and
  // dealt out to two, against the two calls apart on one worker: where they differ, and how
  // much of the slider fired (a comparison of runs that never fire compares little).
  async sliderSweepsAgainstApart(neuron) {
    const apart = {
      fi: await window.core.fiSweep(neuron, 3000),
      bifurcation: await window.core.bifurcation(neuron, true),
    };
    const onOne = await window.core.sliderSweeps(neuron);
    const onTwo = await sliderSweepsOnEvery(window.cores, neuron);
    return {
      positions: apart.fi.position.length,
      firing: apart.fi.resets.filter((resets) => resets > 0).length,
      spiking: apart.bifurcation.spiking.filter((sample) => sample.resetU.length > 0).length,
      onOne: differences(apart, onOne),
      onTwo: differences(apart, onTwo),
    };
  },
  // Milliseconds for the simulator's run of these arguments in the worker.
  async timeSimulator(args) {
    const start = performance.now();
    await window.core.runSimulator(args, {});
    return performance.now() - start;
  },
  // Milliseconds for the f-I sweep on `workers` workers (1 or 2).
  async timeFiSweep(neuron, steps, workers = 1) {
    const start = performance.now();
    if (workers === 1) {
      await window.core.fiSweep(neuron, steps);
    } else {
      await fiSweepOnEvery(window.cores.slice(0, workers), neuron, steps);
    }
    return performance.now() - start;
  },
};
window.testingReady = true;

// The page (web/page/, built into BUILD_WEB/site/) in headless Chromium, as a person meets it:
// the slider moved to its end by keyboard, Start, both traces drawn, Stop; the slider's
// accessible name and value text; each cell class's slider range; a refused parameter; the
// live region; every control reachable by Tab; no sideways scrolling at a phone's and a
// laptop's width. With --screenshots DIR it also takes the pictures for the docs.
//   node tests/web/browser/page.mjs [BUILD_WEB] [--screenshots DIR]
// Chromium is /usr/bin/chromium (or $CHROMIUM), headless, with a fresh profile; the page is
// served from 127.0.0.1, no other host resolves, and a request elsewhere fails the test.
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";
import { layoutSizes, noSidewaysScroll, openPage, startChromium } from "./chromium.mjs";
import { check, endChecks, testArguments } from "./checks.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, "../../..");
const { positional, shotsDir } = testArguments();
const site = join(resolve(positional[0] ?? join(source, "build-web")), "site");
for (const file of ["index.html", "page.js", "page.css", "rsneuron-core-worker.js", "rsneuron-core-wasm.wasm"]) {
  if (!existsSync(join(site, file))) {
    console.error(`page.mjs: ${join(site, file)} is missing (tools/web.sh build)`);
    process.exit(2);
  }
}

// Each cell class's slider range and the parameters its form has beyond C, k, vr, vt, vpeak,
// a, b, c, d and tau, as the user guide gives them (Choosing and editing the neuron); a range's
// ends written as the value box writes a current: one decimal, grouped thousands.
const classRanges = [
  { key: "ib", name: "Intrinsically Bursting (IB)", low: "0.0 pA", high: "1,000.0 pA", extra: [] },
  { key: "ch", name: "Chattering (CH)", low: "0.0 pA", high: "1,000.0 pA", extra: [] },
  { key: "lts", name: "Low-Threshold Spiking (LTS)", low: "0.0 pA", high: "500.0 pA", extra: ["vpeak_u", "c_u", "u_max"] },
  { key: "fs", name: "Fast Spiking (FS)", low: "0.0 pA", high: "500.0 pA", extra: ["vb"] },
  { key: "tc", name: "Thalamocortical (TC)", low: "-1,200.0 pA", high: "300.0 pA", extra: ["vpeak_u", "c_u", "vb", "b_above"] },
  { key: "rtn", name: "Reticular Thalamic (RTN)", low: "-350.0 pA", high: "150.0 pA", extra: ["vb", "b_above"] },
  { key: "rs", name: "Regular Spiking (RS)", low: "0.0 pA", high: "70.0 pA", extra: [] },
];
const everyClassHas = ["C", "k", "vr", "vt", "vpeak", "a", "b", "c", "d", "tau"];

// Values the neuron cannot work with, refused with nothing applied (the user guide's list).
const refusedValues = [
  { name: "C", text: "0" },
  { name: "a", text: "-0.5" },
  { name: "tau", text: "0.3" },
  { name: "vpeak", text: "-70" },
  { name: "d", text: "many" },
];

// A link's fragment made here, apart from the page's code: JSON, raw deflate, base64url.
const fragment = (setUp) => `#setup=${deflateRawSync(Buffer.from(JSON.stringify(setUp))).toString("base64url")}`;
const goodSetUp = { version: 1, cell: "tc", params: { d: "50" }, position: 600, span: 5000 };

// A link restored: TC's range is -1200 to 300 pA in 1000 steps, so position 600 is -300 pA.
const restoredLink = {
  hash: fragment(goodSetUp),
  cell: "tc",
  title: "Thalamocortical (TC) Neuron (edited)",
  slider: "-300.0 pA",
  span: "5000",
  params: { d: "50" },
};

// Damaged links: each refused with a message, and the page left as it starts.
const damagedLinks = [
  { what: "characters outside base64url", hash: "#setup=ab*cd" },
  { what: "bytes that are not deflated", hash: `#setup=${Buffer.from("plainly not deflated").toString("base64url")}` },
  { what: "a cut link", hash: fragment(goodSetUp).slice(0, 30) },
  { what: "deflated text that is not JSON", hash: `#setup=${deflateRawSync(Buffer.from("cell=tc")).toString("base64url")}` },
  { what: "another version", hash: fragment({ ...goodSetUp, version: 7 }) },
  { what: "no such class", hash: fragment({ ...goodSetUp, cell: "xyz" }) },
  { what: "a parameter the class lacks", hash: fragment({ ...goodSetUp, cell: "rs", params: { b_above: "1" } }) },
  { what: "a value the neuron cannot take", hash: fragment({ ...goodSetUp, params: { C: "0" } }) },
  { what: "a position off the slider", hash: fragment({ ...goodSetUp, position: 1001 }) },
  { what: "a span not offered", hash: fragment({ ...goodSetUp, span: 1234 }) },
];

async function sliderNode(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const found = [];
  const walk = (node) => {
    if (node.role === "slider") found.push(node);
    for (const child of node.children ?? []) walk(child);
  };
  walk(tree);
  return found;
}

async function sliderText(page) {
  return page.$eval("#current", (input) => input.getAttribute("aria-valuetext"));
}

// Counts canvas pixels near the potential's blue and the current's red.
async function traceColours(page) {
  return page.$eval("#chart", (canvas) => {
    const context = canvas.getContext("2d");
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    let blue = 0;
    let red = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (b > 170 && r < 90 && g < 110) blue += 1;
      if (r > 170 && g < 90 && b < 90) red += 1;
    }
    return { blue, red };
  });
}

async function runSteps(page) {
  return page.$eval("#position", (p) => Number((p.textContent ?? "").split(" ")[0].replace(/,/g, "")) || 0);
}


async function firstContact(page) {
  const problems = [];
  const sliders = await sliderNode(page);
  if (sliders.length !== 1) {
    problems.push(`${sliders.length} sliders in the accessibility tree`);
  } else {
    if (sliders[0].name !== "Input Current") problems.push(`the slider is named "${sliders[0].name}"`);
  }
  // Chromium's DevTools tree leaves aria-valuetext out, so the attribute is read from the page.
  const atStart = await sliderText(page);
  if (atStart !== "10.0 pA") problems.push(`the slider starts at "${atStart}"`);
  const shown = await page.$eval("#current-value", (output) => output.textContent);
  if (shown !== atStart) problems.push(`the value box shows "${shown}" beside "${atStart}"`);
  await page.focus("#current");
  await page.keyboard.press("End");
  const atEnd = await sliderText(page);
  if (atEnd !== "70.0 pA") problems.push(`End puts the slider at "${atEnd}"`);
  await (await page.waitForSelector("::-p-aria([name='Start'][role='button'])")).click();
  // 70 pA is well above the regular-spiking neuron's threshold (about 51.5 pA): it fires.
  await page.waitForFunction(
    () => Number((document.getElementById("position").textContent ?? "").split(" ")[0].replace(/,/g, "")) >= 300,
    { timeout: 0, polling: 100 },
  );
  const status = await page.$eval("#status", (p) => p.textContent);
  if (!/fires/.test(status ?? "")) problems.push(`the live region says "${status}" while the neuron fires`);
  // At 0 pA (Home) the neuron falls silent; 10x pace makes the quiet second pass sooner.
  await page.select("#pace", "10");
  await page.focus("#current");
  await page.keyboard.press("Home");
  await page.waitForFunction(() => /stopped firing/.test(document.getElementById("status").textContent), { timeout: 0, polling: 100 });
  await page.select("#pace", "1");
  await (await page.waitForSelector("::-p-aria([name='Stop'][role='button'])")).click();
  // "Stopped." comes once the core has answered the Stop, after any batch asked for before it.
  await page.waitForFunction(() => document.getElementById("status").textContent === "Stopped.");
  const steps = await runSteps(page);
  await new Promise((done) => setTimeout(done, 300));
  if ((await runSteps(page)) !== steps) problems.push("the run went on after Stop");
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const colours = await traceColours(page);
  if (colours.blue < 200) problems.push(`only ${colours.blue} blue pixels of the potential`);
  if (colours.red < 200) problems.push(`only ${colours.red} red pixels of the current`);
  const liveRegions = await page.$$eval("[aria-live='polite']", (all) => all.length);
  if (liveRegions < 1) problems.push("no polite live region");
  check("first contact: End, Start, both traces, Stop", problems);
}

// Single step from a stopped run begins a paused one and takes one 1 ms step per press.
async function singleSteps(page) {
  const problems = [];
  for (const expected of [1, 2, 3]) {
    await page.click("#step");
    await page.waitForFunction((n) => document.getElementById("position").textContent.startsWith(`${n} ms`), { timeout: 0 }, expected);
  }
  const pressed = await page.$eval("#pause", (button) => button.getAttribute("aria-pressed"));
  if (pressed !== "true") problems.push(`Pause is pressed="${pressed}" after single steps`);
  const stopEnabled = await page.$eval("#stop", (button) => !button.disabled);
  if (!stopEnabled) problems.push("Stop is not available in a paused run");
  await page.click("#stop");
  await page.waitForFunction(() => document.getElementById("status").textContent === "Stopped.");
  check("single steps: 1, 2, 3 ms, paused, and Stop", problems);
}

// The wheel over the slider moves it one position a notch, up for a higher current.
async function sliderWheel(page) {
  const problems = [];
  const box = await (await page.$("#current")).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.focus("#current");
  await page.keyboard.press("Home");
  for (let notch = 0; notch < 3; ++notch) {
    await page.mouse.wheel({ deltaY: -100 });
  }
  await page.waitForFunction(() => document.getElementById("current").value === "3");
  await page.mouse.wheel({ deltaY: 100 });
  await page.waitForFunction(() => document.getElementById("current").value === "2");
  const text = await page.$eval("#current", (slider) => slider.getAttribute("aria-valuetext"));
  const shown = await page.$eval("#current-value", (output) => output.textContent);
  if (text !== shown) problems.push(`the value text "${text}" is not the shown "${shown}"`);
  check("the wheel over the slider: three notches up, one down", problems);
}

// Fixed X-Axis is chosen while the run is stopped, as in the window, and sets the chart's time
// axis.
async function fixedTimeAxis(page) {
  const problems = [];
  await page.click("#start");
  await page.waitForFunction(() => document.getElementById("fixed-time").disabled);
  await page.click("#stop");
  await page.waitForFunction(() => !document.getElementById("fixed-time").disabled);
  const name = await page.$eval("#fixed-time", (box) => box.labels[0]?.textContent?.trim());
  if (name !== "Fixed X-Axis") problems.push(`the box is named "${name}"`);
  await page.focus("#fixed-time");
  await page.keyboard.press("Space");
  let mode = await page.$eval("#chart", (chart) => chart.dataset.time);
  if (mode !== "fixed") problems.push(`the time axis is "${mode}" with the box checked`);
  await page.keyboard.press("Space");
  mode = await page.$eval("#chart", (chart) => chart.dataset.time);
  if (mode !== "scrolling") problems.push(`the time axis is "${mode}" with the box cleared`);
  check("Fixed X-Axis: only while stopped, by the keyboard, fixes the time axis", problems);
}

// Once opened, the page opens again and works without a network: its service worker keeps the
// site, the core's files included, which the f-I curve's workers load only when first asked for.
async function offline(browser, url) {
  const problems = [];
  const errors = [];
  const page = await openPage(browser, url, errors);
  const kept = await page.evaluate(() =>
    Promise.race([
      navigator.serviceWorker.ready.then(() => true),
      new Promise((done) => setTimeout(() => done(false), 20000)),
    ]),
  );
  if (!kept) {
    await page.close();
    check("offline once opened", ["no service worker took the page within 20 s"]);
    return;
  }
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {
    timeout: 20000,
  });
  await page.setOfflineMode(true);
  try {
    await page.reload();
    await page.waitForFunction("document.documentElement.dataset.ready === 'true'", {
      timeout: 60000,
    });
    await page.click("#fi-compute");
    await page.waitForFunction(
      () => /^It /.test(document.getElementById("fi-summary").textContent),
      { timeout: 60000 },
    );
    await page.click("#start");
    await page.waitForFunction(
      () => Number(document.getElementById("position").textContent.split(" ")[0]) >= 20,
      { timeout: 60000 },
    );
    await page.click("#stop");
  } catch (error) {
    problems.push(`without a network: ${error.message}`);
  } finally {
    await page.setOfflineMode(false);
  }
  await page.close();
  check("offline once opened: reloaded, the f-I curve computed and a run", [
    ...problems,
    ...errors,
  ]);
}

async function cellRanges(page) {
  for (const range of classRanges) {
    const problems = [];
    await page.select("#cell", range.key);
    await page.waitForFunction((name) => document.getElementById("neuron-title").textContent.startsWith(name), {}, range.name);
    await page.focus("#current");
    await page.keyboard.press("Home");
    const low = await sliderText(page);
    await page.keyboard.press("End");
    const high = await sliderText(page);
    if (low !== range.low) problems.push(`Home gives ${low}, not ${range.low}`);
    if (high !== range.high) problems.push(`End gives ${high}, not ${range.high}`);
    const fields = await page.$$eval(".parameter input", (all) => all.map((input) => input.id.replace("parameter-", "")));
    const expected = [...everyClassHas, ...range.extra];
    if ([...fields].sort().join() !== [...expected].sort().join()) problems.push(`fields ${fields.join(" ")}, not ${expected.join(" ")}`);
    check(`the slider's range and the parameters of ${range.name}`, problems);
  }
}

// The values each class's fields show at its preset are the ones the core simulates: the core's
// own run file of a run of that class, asked of the worker directly, lists every parameter.
async function presetValues(page) {
  const written = await page.evaluate(async (keys) => {
    const worker = new Worker("rsneuron-core-worker.js", { type: "module" });
    let next = 1;
    const call = (method, args) =>
      new Promise((resolve, reject) => {
        const id = next++;
        const listen = (event) => {
          if (event.data.id !== id) return;
          worker.removeEventListener("message", listen);
          if (event.data.ok) resolve(event.data.result);
          else reject(new Error(event.data.error));
        };
        worker.addEventListener("message", listen);
        worker.postMessage({ id, method, args });
      });
    const files = {};
    for (const key of keys) {
      // A run file lists the parameters when the neuron is not the unchanged RS one: d is
      // changed here and left out of the comparison.
      const run = await call("createRun", [{ neuron: { cell: key, params: { d: 1234 } } }]);
      await call("advance", [run, 1]);
      files[key] = await call("runFileText", [run]);
    }
    worker.terminate();
    return files;
  }, classRanges.map((range) => range.key));
  for (const range of classRanges) {
    const problems = [];
    await page.select("#cell", range.key);
    await page.waitForFunction((name) => document.getElementById("neuron-title").textContent.startsWith(name), {}, range.name);
    const shown = await page.$$eval(".parameter input", (all) => Object.fromEntries(all.map((input) => [input.id.replace("parameter-", ""), input.value])));
    const core = {};
    for (const line of written[range.key].split("\n")) {
      const [record, name, value] = line.split(",");
      if (record === "parameter" && name !== "d") core[name] = value;
    }
    // The run file lists every parameter, those the form leaves unused too; which fields a
    // class shows is checked against the user guide above.
    for (const [name, value] of Object.entries(shown)) {
      if (name === "d") continue;
      if (!(name in core)) {
        problems.push(`the core's run file has no ${name}`);
      } else if (Math.fround(Number(value)) !== Math.fround(Number(core[name]))) {
        problems.push(`${name} shows ${value}, the core has ${core[name]}`);
      }
    }
    if (Object.keys(core).length < 9) problems.push(`the core's run file lists ${Object.keys(core).length} parameters`);
    check(`the preset values of ${range.name} are the core's`, problems);
  }
}

async function refusals(page) {
  for (const value of refusedValues) {
    const problems = [];
    const field = `#parameter-${value.name}`;
    const before = await page.$eval(field, (input) => input.value);
    await page.$eval(field, (input) => input.focus());
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyA");
    await page.keyboard.up("Control");
    await page.keyboard.type(value.text);
    await page.keyboard.press("Enter");
    await page.waitForFunction((f) => document.querySelector(f).getAttribute("aria-invalid") === "true", { timeout: 10000 }, field);
    const refusal = await page.$eval(`${field}-refusal`, (p) => p.textContent);
    if (!refusal) problems.push("no reason given");
    const title = await page.$eval("#neuron-title", (h) => h.textContent);
    if (title.includes("(edited)")) problems.push(`the title says "${title}" after a refused value`);
    await page.$eval(field, (input, text) => (input.value = text), before);
    check(`${value.name} = ${value.text} is refused`, problems);
  }
  const problems = [];
  await page.$eval("#parameter-d", (input) => input.focus());
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.type("200");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("neuron-title").textContent.includes("(edited)"), { timeout: 10000 });
  const invalid = await page.$$eval("[aria-invalid='true']", (all) => all.length);
  if (invalid !== 0) problems.push(`${invalid} fields still marked refused after a value applied`);
  check("d = 200 applies and the title says (edited)", problems);
}

async function keyboardReach(page) {
  await page.evaluate(() => document.activeElement?.blur());
  const reached = new Set();
  for (let i = 0; i < 60; ++i) {
    await page.keyboard.press("Tab");
    const id = await page.evaluate(() => document.activeElement?.id ?? "");
    if (id) reached.add(id);
  }
  const expected = ["current", "start", "step", "pace", "span", "copy-link", "cell", "parameter-C", "parameter-tau", "reset-preset"];
  check("Tab reaches every control", expected.filter((id) => !reached.has(id)).map((id) => `#${id} not reached`));
  const outline = await page.evaluate(() => {
    document.getElementById("start").focus();
    return getComputedStyle(document.getElementById("start")).outlineStyle;
  });
  check("the focused button shows an outline", outline === "none" ? ["no outline"] : []);
}

async function setUpShown(page) {
  return page.evaluate(() => ({
    cell: document.getElementById("cell").value,
    title: document.getElementById("neuron-title").textContent,
    slider: document.getElementById("current").getAttribute("aria-valuetext"),
    span: document.getElementById("span").value,
    status: document.getElementById("status").textContent,
    params: Object.fromEntries([...document.querySelectorAll(".parameter input")].map((input) => [input.id.replace("parameter-", ""), input.value])),
  }));
}

async function links(browser, url) {
  const errors = [];
  {
    const page = await openPage(browser, new URL(restoredLink.hash, url), errors);
    const shown = await setUpShown(page);
    const problems = [];
    for (const key of ["cell", "title", "slider", "span"]) {
      if (shown[key] !== restoredLink[key]) problems.push(`${key} is "${shown[key]}", not "${restoredLink[key]}"`);
    }
    for (const [name, value] of Object.entries(restoredLink.params)) {
      if (shown.params[name] !== value) problems.push(`${name} is "${shown.params[name]}", not "${value}"`);
    }
    check("a link's set-up is restored", problems);
    await page.close();
  }
  {
    // Copy link on one page, the address it leaves opened in another.
    const page = await openPage(browser, url, errors);
    await page.select("#cell", "ch");
    await page.waitForFunction(() => document.getElementById("neuron-title").textContent.startsWith("Chattering"));
    await page.focus("#current");
    await page.keyboard.press("End");
    await page.select("#span", "250");
    await page.click("#copy-link");
    await page.waitForFunction(() => location.hash.startsWith("#setup="));
    const address = await page.evaluate(() => location.href);
    await page.close();
    const again = await openPage(browser, new URL(address), errors);
    const shown = await setUpShown(again);
    const problems = [];
    const expected = { cell: "ch", title: "Chattering (CH) Neuron", slider: "1,000.0 pA", span: "250" };
    for (const [key, value] of Object.entries(expected)) {
      if (shown[key] !== value) problems.push(`${key} is "${shown[key]}", not "${value}"`);
    }
    check("Copy link's address opens the same set-up", problems);
    await again.close();
  }
  for (const link of damagedLinks) {
    const page = await openPage(browser, new URL(link.hash, url), errors);
    const shown = await setUpShown(page);
    const problems = [];
    if (!shown.status.startsWith("This link is damaged")) problems.push(`the page says "${shown.status}"`);
    const start = { cell: "rs", title: "Regular Spiking (RS) Neuron", slider: "10.0 pA", span: "1000" };
    for (const [key, value] of Object.entries(start)) {
      if (shown[key] !== value) problems.push(`${key} is "${shown[key]}", not "${value}"`);
    }
    if (shown.params.C !== "100" || shown.params.d !== "100") problems.push("the parameters changed");
    check(`a link with ${link.what} is refused, nothing applied`, problems);
    await page.close();
  }
  check("no page errors with links", errors);
}

// The f-I curve of the regular-spiking neuron: the user guide has it fire above about 51.5 pA.
async function fiCurve(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  await page.focus("#current");
  await page.keyboard.press("End");
  await page.click("#fi-compute");
  await page.waitForFunction(() => /^It (fires|does not)/.test(document.getElementById("fi-summary").textContent), { timeout: 0, polling: 200 });
  const summary = await page.$eval("#fi-summary", (p) => p.textContent);
  const from = Number(/fires from ([\d.,-]+) pA/.exec(summary)?.[1]);
  if (!(from > 51 && from < 53)) problems.push(`"${summary}"`);
  if (!/At 70\.0 pA: initial rate [\d.]+ Hz, adapted [\d.]+ Hz/.test(summary)) problems.push(`no rates at 70 pA in "${summary}"`);
  const green = await page.$eval("#fi-chart", (canvas) => {
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 1] > 90 && data[i] < 60 && data[i + 2] < 100) count += 1;
    }
    return count;
  });
  if (green < 50) problems.push(`only ${green} green pixels of the initial rate`);
  // Another class makes the curve that of another neuron: it is taken away.
  await page.select("#cell", "fs");
  await page.waitForFunction(() => document.getElementById("fi-summary").textContent === "Not computed for this neuron yet.");
  check("the f-I curve: fires from about 51.5 pA, rates at the slider's current", [...problems, ...errors]);
  await page.close();
}

async function screenshots(browser, url) {
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    const errors = [];
    const page = await openPage(browser, url, errors);
    await page.setViewport({ width, height });
    await page.focus("#current");
    await page.keyboard.press("End");
    await page.click("#fi-compute");
    await page.waitForFunction(() => /^It /.test(document.getElementById("fi-summary").textContent), { timeout: 0 });
    await page.click("#start");
    await page.waitForFunction(
      () => Number((document.getElementById("position").textContent ?? "").split(" ")[0].replace(/,/g, "")) >= 900,
      { timeout: 0, polling: 100 },
    );
    await page.click("#stop");
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(shotsDir, `web-${width}.png`), fullPage: true });
    await page.close();
    console.log(`wrote ${join(shotsDir, `web-${width}.png`)}`);
  }
}

const { browser, url, close } = await startChromium(site);
try {
  const errors = [];
  const page = await openPage(browser, url, errors);
  await firstContact(page);
  await singleSteps(page);
  await fixedTimeAxis(page);
  await sliderWheel(page);
  await cellRanges(page);
  await presetValues(page);
  await refusals(page);
  await keyboardReach(page);
  for (const [width, height] of layoutSizes) {
    check(`no sideways scrolling at ${width}x${height}`, await noSidewaysScroll(page, width, height));
  }
  check("no page errors and no other host", errors);
  await page.close();
  await links(browser, url);
  await fiCurve(browser, url);
  await offline(browser, url);
  if (shotsDir !== null) {
    await screenshots(browser, url);
  }
} finally {
  await close();
}
endChecks("the page's checks passed");

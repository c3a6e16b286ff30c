// The page for everyone, in headless Chromium: axe-core finds no serious or critical fault in
// the page's main states; the pseudo-locale (?lang=x-pseudo) shows that every visible text
// comes from the message catalogue and that a 40 % longer language fits (nothing cut, nothing
// overlapping, the controls in the window, no sideways scrolling) at a laptop's and a phone's
// size; the table of the trace's values; the slider by touch; the layout from 360 to 1920 px.
// With --screenshots DIR it also keeps the pictures it checks.
//   node tests/web/browser/access.mjs [BUILD_WEB] [--screenshots DIR]
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openPage, startChromium, stepsShown } from "./chromium.mjs";
import { check, endChecks, testArguments } from "./checks.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, "../../..");
const { positional, shotsDir } = testArguments();
const site = join(resolve(positional[0] ?? join(source, "build-web")), "site");
if (!existsSync(join(site, "index.html"))) {
  console.error(`access.mjs: ${join(site, "index.html")} is missing (tools/web.sh build)`);
  process.exit(2);
}
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const nextFrames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function waitForSteps(page, least) {
  await page.waitForFunction(
    (n) => Number(((document.getElementById("position").textContent ?? "").match(/\d[\d.,]*/) ?? ["0"])[0].replace(/[^\d]/g, "")) >= n,
    { timeout: 0, polling: 50 },
    least,
  );
}

// Every panel open: a pulse train added to the Protocol panel, the phase plane and the
// bifurcation view shown and computed.
async function openEveryPanel(page) {
  await page.evaluate(() => {
    const kind = [...document.querySelectorAll("#protocol-body select")].find((select) =>
      [...select.options].some((option) => option.value === "train"),
    );
    kind.value = "train";
    kind.nextElementSibling.click(); // Add segment
  });
  await page.click("#phase-toggle");
  await page.click("#bifurcation-toggle");
  await page.waitForFunction(
    () =>
      /\d/.test(document.getElementById("phase-equilibria").textContent) &&
      /\d/.test(document.getElementById("bifurcation-points").textContent),
    { timeout: 0, polling: 200 },
  );
}

// axe-core's serious and critical violations on the page as it is now.
async function axeFaults(page) {
  if (!(await page.evaluate(() => "axe" in window))) {
    await page.addScriptTag({ content: axeSource });
  }
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ["violations"] })).violations);
  return violations
    .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
    .map((violation) => `${violation.id} (${violation.impact}) at ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
}

// The page's main states, each checked by axe-core: at rest, running, paused with the values
// shown, the f-I curve computed, a refused parameter, stopped; in English and the pseudo-locale.
async function axeStates(browser, url) {
  for (const lang of ["en", "x-pseudo"]) {
    const errors = [];
    const address = new URL(url);
    address.searchParams.set("lang", lang);
    const page = await openPage(browser, address, errors);
    check(`axe-core (${lang}): at rest`, await axeFaults(page));
    await page.focus("#current");
    await page.keyboard.press("End");
    await page.click("#start");
    await waitForSteps(page, 100);
    check(`axe-core (${lang}): running`, await axeFaults(page));
    await page.click("#values-toggle");
    await page.click("#pause");
    await page.waitForFunction(() => document.querySelectorAll("#values-body tr").length > 0);
    check(`axe-core (${lang}): paused, the values shown`, await axeFaults(page));
    await page.click("#fi-compute");
    await page.waitForFunction(() => /\d/.test(document.getElementById("fi-summary").textContent) && !document.getElementById("fi-compute").disabled, { timeout: 0, polling: 200 });
    check(`axe-core (${lang}): the f-I curve computed`, await axeFaults(page));
    await openEveryPanel(page);
    check(`axe-core (${lang}): every panel open`, await axeFaults(page));
    await page.$eval("#parameter-C", (input) => {
      input.value = "0";
      input.dispatchEvent(new Event("change"));
    });
    await page.waitForFunction(() => document.getElementById("parameter-C").getAttribute("aria-invalid") === "true");
    check(`axe-core (${lang}): a refused parameter`, await axeFaults(page));
    await page.click("#stop");
    await page.select("#cell", "tc");
    await page.waitForFunction(() => document.querySelectorAll("#parameters input").length === 14);
    check(`axe-core (${lang}): stopped, the thalamocortical neuron`, await axeFaults(page));
    check(`axe-core (${lang}): no page errors`, errors);
    await page.close();
  }
}

// Everything the page shows or names as text, with where it is: each visible text node (and a
// select's chosen option), and the names and value texts given in attributes.
function shownTexts() {
  const visible = (element) => element.checkVisibility({ visibilityProperty: true, opacityProperty: true });
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.textContent.trim();
    const parent = node.parentElement;
    if (text === "" || parent.closest("select, script, style") !== null || !visible(parent)) continue;
    texts.push({ text, where: parent.id || parent.tagName.toLowerCase() });
  }
  for (const select of document.querySelectorAll("select")) {
    if (visible(select)) texts.push({ text: select.selectedOptions[0]?.text ?? "", where: `#${select.id}` });
  }
  for (const element of document.querySelectorAll("[aria-label], [title], [aria-valuetext]")) {
    for (const name of ["aria-label", "title", "aria-valuetext"]) {
      const text = element.getAttribute(name);
      if (text) texts.push({ text, where: `${element.id || element.tagName.toLowerCase()}[${name}]` });
    }
  }
  texts.push({ text: document.title, where: "title" });
  return texts;
}

// Where a longer language does not fit: a text cut (its element's content wider than its box),
// text over another text or control, a control out of the window, sideways scrolling.
function layoutFaults() {
  const faults = [];
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > width) faults.push(`the page is ${document.documentElement.scrollWidth} px wide in ${width} px`);
  const visible = (element) => element.checkVisibility({ visibilityProperty: true, opacityProperty: true });
  const name = (element) => element.id || `${element.tagName.toLowerCase()} "${element.textContent.trim().slice(0, 24)}"`;
  const textElements = [...document.querySelectorAll("h1, h2, p, label, span, output, button, select, option, th, td, caption")].filter(
    (element) => visible(element) && element.tagName !== "OPTION",
  );
  for (const element of textElements) {
    const style = getComputedStyle(element);
    if (style.display !== "inline" && element.scrollWidth > element.clientWidth + 1) {
      faults.push(`${name(element)} is cut: ${element.scrollWidth} px of text in ${element.clientWidth} px`);
    }
  }
  // A select's chosen text is drawn by the browser inside the box, beside its arrow (about 20 px).
  const measure = document.createElement("canvas").getContext("2d");
  for (const select of [...document.querySelectorAll("select")].filter(visible)) {
    const style = getComputedStyle(select);
    measure.font = style.font;
    const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20;
    const text = select.selectedOptions[0]?.text ?? "";
    if (measure.measureText(text).width > room) faults.push(`#${select.id} cuts "${text}" (${Math.round(measure.measureText(text).width)} px in ${Math.round(room)} px)`);
  }
  const controls = [...document.querySelectorAll("button, select, input, output, canvas")].filter(visible);
  for (const control of controls) {
    const box = control.getBoundingClientRect();
    if (box.left < 0 || box.right > width + 0.5) faults.push(`${name(control)} reaches ${Math.round(box.left)}..${Math.round(box.right)} in ${width} px`);
  }
  // Each text node's lines as boxes, and each control's box: no two may overlap, save a text
  // inside its own control.
  const boxes = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    if (node.textContent.trim() === "" || node.parentElement.closest("select") !== null || !visible(node.parentElement)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const rect of range.getClientRects()) boxes.push({ rect, owner: node.parentElement, what: `"${node.textContent.trim().slice(0, 30)}"` });
  }
  for (const control of controls) boxes.push({ rect: control.getBoundingClientRect(), owner: control, what: name(control) });
  for (let i = 0; i < boxes.length; ++i) {
    for (let j = i + 1; j < boxes.length; ++j) {
      const [a, b] = [boxes[i], boxes[j]];
      if (a.owner === b.owner || a.owner.contains(b.owner) || b.owner.contains(a.owner)) continue;
      const across = Math.min(a.rect.right, b.rect.right) - Math.max(a.rect.left, b.rect.left);
      const down = Math.min(a.rect.bottom, b.rect.bottom) - Math.max(a.rect.top, b.rect.top);
      if (across > 1 && down > 1) faults.push(`${a.what} overlaps ${b.what}`);
    }
  }
  return faults;
}

// A text of the pseudo-locale has accented letters; one without letters (a number, a sign) is
// the same in any language. A unit alone would be a text from outside the catalogue too.
const pseudoMarked = /[\u00c0-\u024f\u1e00-\u1eff]/;
const noLetters = /^[^A-Za-z]*$/;
// An English decimal (a point before one or two digits) where the pseudo-locale writes a comma.
const englishDecimal = /\d\.\d{1,2}(?!\d)/;

// Words that are not the page's: the core's own, in English in any language of the page (its
// reason for a refused value, the bifurcation view's verdict), and the lessons' own (their
// titles and texts, in the language they are written in). They are hidden before the texts
// are looked at.
const coreWords = [".refusal", "#bifurcation-verdict", "#lesson-choice", "#run-check-lesson", ".lesson-text"];
const hideCoreWords = (page) =>
  page.evaluate((selectors) => {
    for (const element of document.querySelectorAll(selectors.join(", "))) element.hidden = true;
  }, coreWords);
const showCoreWords = (page) =>
  page.evaluate((selectors) => {
    for (const element of document.querySelectorAll(selectors.join(", "))) element.hidden = false;
  }, coreWords);

async function pseudoLocale(browser, url) {
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    const errors = [];
    const address = new URL(url);
    address.searchParams.set("lang", "x-pseudo");
    const page = await openPage(browser, address, errors, { width, height });
    const lang = await page.evaluate(() => document.documentElement.lang);
    check(`pseudo-locale ${width}x${height}: the page's language is en-x-pseudo`, lang === "en-x-pseudo" ? [] : [`lang="${lang}"`]);
    const look = async (state) => {
      await hideCoreWords(page);
      const texts = await page.evaluate(shownTexts);
      const problems = [];
      for (const { text, where } of texts) {
        if (!pseudoMarked.test(text) && !noLetters.test(text)) problems.push(`${where}: "${text}" is not from the catalogue`);
        if (englishDecimal.test(text)) problems.push(`${where}: "${text}" has a number not formatted for the language`);
      }
      check(`pseudo-locale ${width}x${height}, ${state}: every text from the catalogue`, problems);
      await showCoreWords(page);
      check(`pseudo-locale ${width}x${height}, ${state}: nothing cut or overlapping`, await page.evaluate(layoutFaults));
    };
    await look("at rest");
    await page.focus("#current");
    await page.keyboard.press("End");
    await page.click("#start");
    await waitForSteps(page, 300);
    await page.click("#values-toggle");
    await page.click("#fi-compute");
    await page.waitForFunction(() => /\d/.test(document.getElementById("fi-summary").textContent) && !document.getElementById("fi-compute").disabled, { timeout: 0, polling: 200 });
    await openEveryPanel(page);
    await look("running, every panel open, the f-I curve and the values shown");
    await page.click("#pause");
    await page.waitForFunction(() => document.querySelectorAll("#values-body tr").length > 0);
    await page.$eval("#parameter-a", (input) => {
      input.value = "-1";
      input.dispatchEvent(new Event("change"));
    });
    await page.waitForFunction(() => document.getElementById("parameter-a").getAttribute("aria-invalid") === "true");
    await nextFrames(page);
    await look("paused, the values and a refused parameter");
    if (shotsDir !== null) {
      await page.screenshot({ path: join(shotsDir, `web-pseudo-${width}.png`), fullPage: true });
    }
    check(`pseudo-locale ${width}x${height}: no page errors`, errors);
    await page.close();
  }
}

// The regular-spiking neuron's first steps from rest at the slider's starting current (position
// 143 of 1000 over 0..70 pA: 10.01 pA), by Izhikevich's forward Euler, 1 ms a step.
function regularSpikingSteps(count) {
  const [C, k, vr, vt, a, b] = [100, 0.7, -60, -40, 0.03, -2];
  const current = (70 * 143) / 1000;
  let [v, u] = [vr, 0];
  const steps = [];
  for (let step = 1; step <= count; ++step) {
    [v, u] = [v + (k * (v - vr) * (v - vt) - u + current) / C, u + a * (b * (v - vr) - u)];
    steps.push({ step, potential: v, current });
  }
  return steps;
}

async function tableRows(page) {
  return page.$$eval("#values-body tr", (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
}

async function valuesTable(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  const problems = [];
  // By keyboard: Tab to the control, Enter shows the table.
  await page.evaluate(() => document.getElementById("step").focus());
  let reached = false;
  for (let i = 0; i < 12 && !reached; ++i) {
    await page.keyboard.press("Tab");
    reached = await page.evaluate(() => document.activeElement?.id === "values-toggle");
  }
  if (!reached) problems.push("Tab does not reach the values' control");
  await page.keyboard.press("Enter");
  const shown = await page.evaluate(() => ({
    expanded: document.getElementById("values-toggle").getAttribute("aria-expanded"),
    hidden: document.getElementById("values-region").hidden,
    headers: [...document.querySelectorAll("#values-region thead th")].map((th) => `${th.scope}:${th.textContent}`),
    caption: document.getElementById("values-caption").textContent,
  }));
  if (shown.expanded !== "true" || shown.hidden) problems.push(`Enter leaves the table hidden (aria-expanded=${shown.expanded})`);
  const headers = ["col:Time (ms)", "col:Membrane potential (mV)", "col:Input current (pA)"];
  if (shown.headers.join("|") !== headers.join("|")) problems.push(`headers ${shown.headers.join(", ")}`);
  if (shown.caption !== "No steps run yet.") problems.push(`caption before a run: "${shown.caption}"`);
  // Three single steps: a paused run, its three steps in the table, by an independent Euler.
  for (const expected of [1, 2, 3]) {
    await page.click("#step");
    await page.waitForFunction((n) => document.querySelectorAll("#values-body tr").length === n, { timeout: 10000 }, expected);
  }
  const rows = await tableRows(page);
  const expected = regularSpikingSteps(3);
  for (const [i, step] of expected.entries()) {
    const [time, potential, current] = rows[i].map((text) => Number(text.replace(/,/g, "")));
    if (time !== step.step) problems.push(`row ${i + 1} is at ${rows[i][0]} ms`);
    if (Math.abs(potential - step.potential) > 0.0015) problems.push(`step ${step.step}: ${rows[i][1]} mV, Euler gives ${step.potential.toFixed(4)}`);
    if (Math.abs(current - step.current) > 0.051) problems.push(`step ${step.step}: ${rows[i][2]} pA, not ${step.current}`);
  }
  const header = await page.$$eval("#values-body tr th", (all) => all.map((th) => th.scope));
  if (header.some((scope) => scope !== "row")) problems.push("a row's time is not its header");
  check("the values: by keyboard, headers, three single steps as Euler has them", problems);

  // While running the table stays as it was and says so; paused, it has the newest steps.
  const running = [];
  await page.click("#pause");
  await waitForSteps(page, 60);
  const during = await tableRows(page);
  const note = await page.$eval("#values-note", (p) => p.textContent);
  if (during.length !== 3) running.push(`${during.length} rows while running, not the 3 of the pause`);
  if (!/paused or stopped/.test(note)) running.push(`the note says "${note}" while running`);
  await page.click("#pause");
  await page.waitForFunction(() => document.querySelectorAll("#values-body tr").length === 20, { timeout: 10000 });
  const paused = await tableRows(page);
  const steps = await stepsShown(page);
  const last = Number(paused[paused.length - 1][0].replace(/,/g, ""));
  if (last !== steps) running.push(`the last row is at ${last} ms, the run at ${steps} ms`);
  if (Number(paused[0][0].replace(/,/g, "")) !== last - 19) running.push("the rows are not the newest 20 steps in order");
  if ((await page.$eval("#values-note", (p) => p.textContent)) !== "") running.push("the running note stays when paused");
  await page.click("#stop");
  check("the values: not updated while running, the newest 20 when paused", [...running, ...errors]);
  await page.close();
}

// A finger drags the slider on a phone: its value follows.
async function touchSlider(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors, { width: 360, height: 740, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  const box = await page.$eval("#current", (input) => {
    const rect = input.getBoundingClientRect();
    return { left: rect.left, width: rect.width, y: rect.top + rect.height / 2 };
  });
  const before = await page.$eval("#current", (input) => input.getAttribute("aria-valuetext"));
  await page.touchscreen.touchStart(box.left + box.width * 0.2, box.y);
  for (const share of [0.4, 0.6, 0.8, 0.95]) await page.touchscreen.touchMove(box.left + box.width * share, box.y);
  await page.touchscreen.touchEnd();
  const after = await page.evaluate(() => ({
    text: document.getElementById("current").getAttribute("aria-valuetext"),
    shown: document.getElementById("current-value").textContent,
    position: Number(document.getElementById("current").value),
  }));
  const problems = [];
  if (after.position < 900) problems.push(`the slider is at position ${after.position} after a drag to 95 %`);
  if (after.text === before || after.text !== after.shown) problems.push(`the value "${after.shown}" (${after.text}) did not follow`);
  const height = await page.$eval("#current", (input) => input.getBoundingClientRect().height);
  if (height < 24) problems.push(`the slider is ${height} px high for a finger`);
  check("the slider follows a finger at 360 px", [...problems, ...errors]);
  await page.close();
}

async function widths(browser, url) {
  const errors = [];
  const page = await openPage(browser, url, errors);
  await page.focus("#current");
  await page.keyboard.press("End");
  await page.click("#values-toggle");
  await page.click("#step");
  await page.waitForFunction(() => document.querySelectorAll("#values-body tr").length === 1);
  for (const [width, height] of [[360, 740], [390, 844], [600, 900], [768, 1024], [900, 700], [1280, 800], [1920, 1080]]) {
    await page.setViewport({ width, height });
    await nextFrames(page);
    check(`the layout at ${width}x${height}: nothing cut or overlapping, no sideways scrolling`, await page.evaluate(layoutFaults));
    if (shotsDir !== null && [360, 768, 1920].includes(width)) {
      await page.screenshot({ path: join(shotsDir, `web-width-${width}.png`), fullPage: true });
    }
  }
  check("the layouts: no page errors", errors);
  await page.close();
}

const chromium = await startChromium(site);
try {
  await axeStates(chromium.browser, chromium.url);
  await pseudoLocale(chromium.browser, chromium.url);
  await valuesTable(chromium.browser, chromium.url);
  await touchSlider(chromium.browser, chromium.url);
  await widths(chromium.browser, chromium.url);
} finally {
  await chromium.close();
}
endChecks("the page's accessibility checks passed");

// Starts the headless Chromium the browser tests drive: the one the CHROMIUM setting names, else
// the first `chromium` on the PATH; a fresh profile; no host reachable but the test server on
// 127.0.0.1. Chromium will not start as root with its sandbox, so only root goes without it.
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./server.mjs";

export function chromiumPath() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(folder, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error("no chromium on the PATH: install it (tools/setup.sh web) or set CHROMIUM");
}

// options: puppeteer's launch options, added to these.
export function launchChromium(profile, options = {}) {
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    ...options,
    args: [
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--user-data-dir=${profile}`,
      // No host but the test server's can be reached.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
}

// Chromium on a server of `site` (the built page's folder): resolves with { browser, url (the
// page's index.html), close }.
export async function startChromium(site) {
  const server = await serve({ site });
  const profile = mkdtempSync(join(tmpdir(), "rsneuron-web-page-"));
  const browser = await launchChromium(profile);
  return {
    browser,
    url: new URL(`${server.url}/site/index.html`),
    close: async () => {
      await browser.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new tab on the page at `address`, once the simulator is loaded; page errors, console
// errors and requests to anything but the test server go into `errors`. `prepare(page)` runs
// before the page loads (to add a script that runs before the page's own).
export async function openPage(
  browser,
  address,
  errors,
  viewport = { width: 1280, height: 800 },
  prepare = async () => {},
) {
  const page = await browser.newPage();
  await prepare(page);
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("request", (request) => {
    if (!request.url().startsWith(`${address.origin}/`) && !/^(data|blob):/.test(request.url())) {
      errors.push(`a request to ${request.url()}`);
    }
  });
  await page.setViewport(viewport);
  await page.goto(address.href);
  await page.waitForFunction("document.documentElement.dataset.ready === 'true'", { timeout: 60000 });
  return page;
}

// The run's steps as the page's position line gives them (its first number, any grouping).
export function stepsShown(page) {
  return page.$eval("#position", (p) => Number(((p.textContent ?? "").match(/\d[\d.,]*/) ?? ["0"])[0].replace(/[^\d]/g, "")) || 0);
}

// The widths the page is laid out for, from a phone to a large screen, with a height each.
export const layoutSizes = [
  [360, 740],
  [390, 844],
  [1280, 800],
  [1920, 1080],
];

// The page at `width` x `height`: a problem when it scrolls sideways, else none.
export async function noSidewaysScroll(page, width, height) {
  await page.setViewport({ width, height });
  // Reading the sizes lays the page out at the new width first.
  const sizes = await page.evaluate(() => ({
    scroll: document.documentElement.scrollWidth,
    client: document.documentElement.clientWidth,
  }));
  return sizes.scroll <= sizes.client
    ? []
    : [`the page is ${sizes.scroll} px wide in a ${sizes.client} px window`];
}

// Before the page's scripts: every request the page sends a worker is kept in
// window.workerRequests ({ method, args, worker: the worker's number }), and while
// window.holdAnswers(request) is true of a request, the worker's answer to it is held back
// until window.releaseAnswers() (answers of work for a neuron the page has left, given late).
export function watchWorkers(page) {
  return page.evaluateOnNewDocument(() => {
    const numbers = new WeakMap();
    let workers = 0;
    const asked = new WeakMap(); // worker -> Map(id -> request)
    const held = [];
    window.workerRequests = [];
    window.holdAnswers = () => false;
    window.releaseAnswers = () => {
      for (const { handler, worker, event } of held.splice(0)) handler.call(worker, event);
    };
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (!numbers.has(this)) numbers.set(this, ++workers);
      if (typeof message === "object" && message !== null && "method" in message) {
        const request = { method: message.method, args: message.args, worker: numbers.get(this) };
        window.workerRequests.push(request);
        if (!asked.has(this)) asked.set(this, new Map());
        asked.get(this).set(message.id, request);
      }
      return post.call(this, message, ...rest);
    };
    const onmessage = Object.getOwnPropertyDescriptor(Worker.prototype, "onmessage");
    Object.defineProperty(Worker.prototype, "onmessage", {
      configurable: true,
      get() {
        return onmessage.get.call(this);
      },
      set(handler) {
        const worker = this;
        onmessage.set.call(this, (event) => {
          const request = asked.get(worker)?.get(event.data?.id);
          if (request !== undefined && window.holdAnswers(request)) held.push({ handler, worker, event });
          else handler.call(worker, event);
        });
      },
    });
  });
}

// Headless Chromium for the page's browser tests and benchmark, started as page.mjs starts it:
// Debian's /usr/bin/chromium (or $CHROMIUM), a fresh profile, and no host but the test server's.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./server.mjs";

// Resolves with { browser, url (the page's index.html), close }.
export async function startChromium(site) {
  const server = await serve({ site });
  const profile = mkdtempSync(join(tmpdir(), "rsneuron-web-page-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      // The sandbox needs a user other than root.
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--user-data-dir=${profile}`,
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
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
// errors and requests to anything but the test server go into `errors`.
export async function openPage(browser, address, errors, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("request", (request) => {
    if (!request.url().startsWith(`${address.origin}/`) && !request.url().startsWith("data:")) {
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

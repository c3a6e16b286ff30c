// Starts the headless Chromium the browser tests drive: the one the CHROMIUM setting names, else
// the first `chromium` on the PATH; a fresh profile; no host reachable but the test server on
// 127.0.0.1. Chromium will not start as root with its sandbox, so only root goes without it.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";
import puppeteer from "puppeteer-core";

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

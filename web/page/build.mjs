// Builds the page into BUILD/site/: index.html, the page's script bundled by esbuild, its CSS,
// and the core's worker and .wasm from BUILD/core/ (bundled before, by web/core/bundle.mjs),
// beside the page's script, where the core's client looks for its worker.
//   node web/page/build.mjs [BUILD]   (default build-web)
import { build } from "esbuild";
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = resolve(here, "../..", process.argv[2] ?? "build-web");
const core = join(buildDir, "core");
const site = join(buildDir, "site");
for (const file of ["rsneuron-core-worker.js", "rsneuron-core-wasm.wasm"]) {
  if (!existsSync(join(core, file))) {
    console.error(`build.mjs: ${join(core, file)} is missing (tools/web.sh build)`);
    process.exit(2);
  }
}
mkdirSync(site, { recursive: true });
await build({
  entryPoints: [join(here, "main.ts")],
  outfile: join(site, "page.js"),
  bundle: true,
  format: "esm",
  target: "es2020",
  platform: "browser",
  legalComments: "none",
  logLevel: "warning",
});
for (const file of ["index.html", "page.css"]) {
  copyFileSync(join(here, file), join(site, file));
}
for (const file of ["rsneuron-core-worker.js", "rsneuron-core-wasm.wasm"]) {
  copyFileSync(join(core, file), join(site, file));
}
console.log(`the page is in ${site}`);

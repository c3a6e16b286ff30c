// Bundles the core's worker (with the Emscripten module built in BUILD/wasm/) and its client
// into BUILD/core/, beside the .wasm the worker loads:
//   node web/core/bundle.mjs [BUILD]   (default build-web)
import { build } from "esbuild";
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const buildDir = resolve(root, process.argv[2] ?? "build-web");
const out = join(buildDir, "core");
mkdirSync(out, { recursive: true });

const common = {
  bundle: true,
  format: "esm",
  target: "es2020",
  platform: "browser",
  legalComments: "none",
  logLevel: "warning",
};
await build({
  ...common,
  entryPoints: [join(root, "web/core/worker.ts")],
  outfile: join(out, "rsneuron-core-worker.js"),
  alias: { "rsneuron-core-wasm": join(buildDir, "wasm/rsneuron-core-wasm.js") },
});
await build({
  ...common,
  entryPoints: [join(root, "web/core/client.ts")],
  outfile: join(out, "rsneuron-core.js"),
});
copyFileSync(join(buildDir, "wasm/rsneuron-core-wasm.wasm"), join(out, "rsneuron-core-wasm.wasm"));

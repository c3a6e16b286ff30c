// Builds the page into BUILD/site/: index.html, the page's script bundled by esbuild, its CSS,
// and the core's worker and .wasm from BUILD/core/ (bundled before, by web/core/bundle.mjs),
// beside the page's script, where the core's client looks for its worker. The built-in lessons
// (lesson/builtin/*.lesson, which the desktop compiles in too) go into the script as the module
// "builtin-lessons": their file names and texts, in the order of their names. Last the service
// worker that keeps the site for use offline (offline/service-worker.ts), its cache named after
// the digest of the other files, so that a changed site is a changed worker.
//   node web/page/build.mjs [BUILD]   (default build-web)
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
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
const lessonFolder = resolve(here, "../../lesson/builtin");
const builtinLessons = {
  name: "builtin-lessons",
  setup(build) {
    build.onResolve({ filter: /^builtin-lessons$/ }, () => ({
      path: lessonFolder,
      namespace: "builtin-lessons",
    }));
    build.onLoad({ filter: /.*/, namespace: "builtin-lessons" }, () => {
      const names = readdirSync(lessonFolder).filter((name) => name.endsWith(".lesson")).sort();
      const lessons = names.map((name) => ({
        name,
        text: readFileSync(join(lessonFolder, name), "utf8"),
      }));
      return {
        contents: `export default ${JSON.stringify(lessons)};`,
        loader: "js",
        watchFiles: names.map((name) => join(lessonFolder, name)),
      };
    });
  },
};
mkdirSync(site, { recursive: true });
await build({
  plugins: [builtinLessons],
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
const digest = createHash("sha256");
const siteFiles = ["index.html", "page.css", "page.js"];
for (const file of [...siteFiles, "rsneuron-core-worker.js", "rsneuron-core-wasm.wasm"]) {
  digest.update(readFileSync(join(site, file)));
}
await build({
  entryPoints: [join(here, "offline/service-worker.ts")],
  outfile: join(site, "service-worker.js"),
  bundle: true,
  format: "iife",
  target: "es2020",
  platform: "browser",
  legalComments: "none",
  logLevel: "warning",
  define: { SITE_VERSION: JSON.stringify(digest.digest("hex").slice(0, 16)) },
});
console.log(`the page is in ${site}`);

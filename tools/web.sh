#!/usr/bin/env bash
# The simulator as WebAssembly, run by Node: the Qt-free layers and rsneuron-sim built with
# Emscripten (the step's extended precision in the program's own software arithmetic).
#   tools/web.sh build   configure and build build-web/cli/rsneuron-sim.js (and its .wasm), and
#                        the core's module for a page's worker in build-web/core/ (web/core/)
#                        and the page (web/page/) into build-web/site/
#   tools/web.sh serve   build it and serve the page on 127.0.0.1 (also with no argument)
#   tools/web.sh test    build it, build the native simulator without Qt in build-noqt/, and
#                        compare their output byte for byte (tests/web/run_node_bytes.sh), under
#                        Node and, through the core's worker, in Chromium (tests/web/browser/),
#                        and the page itself there (its checks, and axe-core's and the
#                        pseudo-locale's in access.mjs)
# Needs emscripten and nodejs (tools/setup.sh web).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/generator.sh
# Emscripten's tools load Debian's acorn (node-acorn) from /usr/share/nodejs, which Debian's Node
# searches and a Node installed otherwise does not.
if [[ -d /usr/share/nodejs/acorn ]]; then
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi

build_web() {
    nice -n 10 emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
        -DRSNEURON_WITH_QT=OFF -DBUILD_TESTING=OFF -DRSNEURON_BENCHMARKS=OFF
    nice -n 10 cmake --build build-web -j2 --target rsneuron-sim
    build_core
}

# The core for a page: the Emscripten module of wasm/, then its worker and client bundled by
# esbuild into build-web/core/ (node_modules from tools/setup.sh web).
build_core() {
    nice -n 10 cmake --build build-web -j2 --target rsneuron-core-wasm
    if [[ -d node_modules/esbuild ]]; then
        node web/core/bundle.mjs build-web
        node web/page/build.mjs build-web
    else
        echo "web.sh: no node_modules (tools/setup.sh web): build-web/core/ not bundled" >&2
    fi
}

# The core's module in headless Chromium against the native simulator (tests/web/browser/).
test_browser() {
    if [[ ! -d node_modules/puppeteer-core ]] || ! command -v chromium >/dev/null; then
        echo "web.sh: the browser test needs node_modules and chromium (tools/setup.sh web)" >&2
        return 1
    fi
    node tests/web/browser/run.mjs build-noqt/cli/rsneuron-sim build-web
    node tests/web/browser/page.mjs build-web
    node tests/web/browser/page-views.mjs build-noqt/cli/rsneuron-sim build-web
    node tests/web/browser/page-runs.mjs build-noqt/cli/rsneuron-sim build-web
    node tests/web/browser/access.mjs build-web
}

build_native() {
    if [[ ! -f build-noqt/CMakeCache.txt ]]; then
        nice -n 10 cmake -S . -B build-noqt -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
            -DRSNEURON_WITH_QT=OFF -DRSNEURON_BENCHMARKS=OFF
    fi
    nice -n 10 cmake --build build-noqt -j2 --target rsneuron-sim
}

case "${1:-}" in
build) build_web ;;
test)
    build_web
    build_native
    bash tests/web/run_node_bytes.sh build-noqt/cli/rsneuron-sim build-web/cli/rsneuron-sim.js
    test_browser
    ;;
serve | "")
    build_web
    exec node web/page/serve.mjs build-web/site "${RSN_WEB_PORT:-8000}"
    ;;
*)
    echo "usage: $0 [build|serve|test]" >&2
    exit 2
    ;;
esac

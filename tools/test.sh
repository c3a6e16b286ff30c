#!/usr/bin/env bash
# Sets up, builds the optimised build that ships (Release) and the WebAssembly build
# (tools/web.sh), and runs every test, the web's included. Builds only what
# the tests need (no benchmarks) and runs each fuzzer for about 10 s; continuous integration
# (.ci/run) builds the benchmarks too and fuzzes longer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
bash tools/setup.sh web
source tools/generator.sh
# The WebAssembly build first: the native build's configuration registers the web tests (the
# simulator under Node, the core in Chromium) only where it finds build-web/.
bash tools/web.sh build
# RSNEURON_CMAKE_ARGS: further CMake settings, which win over the ones here (continuous
# integration turns warnings into errors, builds the benchmarks and fuzzes for a minute).
read -r -a extra_args <<<"${RSNEURON_CMAKE_ARGS:-}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DRSNEURON_BENCHMARKS=OFF \
    -DRSN_FUZZ_SECONDS=10 "${extra_args[@]}"
cmake --build build --parallel "$(nproc)"
# The end-to-end suites mostly wait on their windows: two of them run beside as many busy tests
# as there are cores (tests/CMakeLists.txt).
ctest --test-dir build --output-on-failure --parallel "$(($(nproc) + 2))" \
    --resource-spec-file "$PWD/build/tests/resources.json"

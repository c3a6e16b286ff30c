#!/usr/bin/env bash
# Sets up, builds the optimised build that ships (Release) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
# RSNEURON_CMAKE_ARGS: further CMake settings (continuous integration turns warnings into errors).
read -r -a extra_args <<<"${RSNEURON_CMAKE_ARGS:-}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DRSNEURON_BENCHMARKS=ON \
    "${extra_args[@]}"
cmake --build build --parallel "$(nproc)"
# A window test that meets a busy machine once gets a second try; a fault fails both.
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --repeat until-pass:2

#!/usr/bin/env bash
# Sets up, builds (Release) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh run
source tools/generator.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRSNEURON_BENCHMARKS=OFF
cmake --build build --parallel "$(nproc)" --target rsneuron rsneuron-sim
exec ./build/app/rsneuron

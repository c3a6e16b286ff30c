#!/usr/bin/env bash
# Sets up, builds (Release) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh run
# Ninja (unless the caller chose another generator): it keeps both cores busy across the
# targets and spends less time of its own than Make. A build folder keeps the one it has.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRSNEURON_BENCHMARKS=OFF
cmake --build build --parallel "$(nproc)" --target rsneuron rsneuron-sim
exec ./build/app/rsneuron

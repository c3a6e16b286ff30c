#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite on
# that build; any sanitizer report fails the run. The step runs in its software arithmetic
# here (RSNEURON_SOFT_EXTENDED=ON), so this one build also proves the whole suite on it; the
# random walk over the window is shorter in this build (tests/CMakeLists.txt). The Brian 2
# scripts written in-process from each preset run Python, not this build's code: they run in the
# main suite only (the scripts the simulator writes still run here), and so do the checks of the
# installation and the package, which check where files go rather than this build's code, and
# the soak runs, whose ten million ticks repeat what the other suites check in their first
# thousand.
#
#   tools/test-sanitizers.sh [--build-only | --test-only]   (both steps by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/generator.sh
stage=${1:-all}
if [[ $stage != --test-only ]]; then
    bash tools/setup.sh test
    # Line tables only (-g1): enough for the sanitizers' stacks, and far quicker to build.
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRSNEURON_SANITIZE=ON \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
          -DRSNEURON_SOFT_EXTENDED=ON \
          -DRSNEURON_BENCHMARKS=OFF -DRSN_E2E_LANES=1
    cmake --build build-sanitize --parallel "$(nproc)"
fi
[[ $stage == --build-only ]] && exit 0
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One end-to-end suite at a time beside as many busy tests as there are cores.
ctest --test-dir build-sanitize --output-on-failure --parallel "$(($(nproc) + 1))" \
    --resource-spec-file "$PWD/build-sanitize/tests/resources.json" \
    -E '^Presets/BrianPresetExport\.|^install_layout$|^deb_package$|^Modes/Soak\.'

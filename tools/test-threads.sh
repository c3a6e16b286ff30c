#!/usr/bin/env bash
# Builds with ThreadSanitizer the test suites that start threads (ctest label `threads`: the
# f-I sweep, the window, the timer) and runs them; any data race or other
# ThreadSanitizer report fails the run. Qt is not built with ThreadSanitizer: tools/tsan.supp
# holds the reports that come from inside Qt.
#
#   tools/test-threads.sh [--build-only | --test-only]   (both steps by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/generator.sh
stage=${1:-all}
if [[ $stage != --test-only ]]; then
    bash tools/setup.sh test
    # Line tables only (-g1), enough for the reports' stacks; -O1 builds quicker, and these
    # suites are short.
    cmake -S . -B build-threads -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
          -DRSNEURON_SANITIZE_THREAD=ON -DRSNEURON_BENCHMARKS=OFF
    cmake --build build-threads --parallel "$(nproc)" --target rsn_threads_tests
fi
[[ $stage == --build-only ]] && exit 0
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp"
ctest --test-dir build-threads --output-on-failure --parallel "$(nproc)" -L threads

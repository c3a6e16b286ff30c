#!/usr/bin/env bash
# The same exact results on every machine: builds the model and the simulator (without Qt) four
# ways and checks each,
#   x86-x87     x86-64, the step on the x87 unit (the reference)
#   x86-soft    x86-64, the step in software (RSNEURON_SOFT_EXTENDED=ON)
#   aarch64     64-bit ARM Linux, cross-built, run under qemu-aarch64 (software: long double is
#               a 128-bit format there)
#   windows     64-bit Windows, cross-built with MinGW-w64, run under Wine (x87 unit: MinGW's
#               long double is the x87 format; the control word is set without glibc)
# For each: the model's tests (and on x86 and Windows the differential test of the two
# arithmetics; on x86 also the simulator's tests), then the simulator's CSV over all 1001
# slider positions for 3000 steps each (`rsneuron-sim --every-position --steps 3000`, one
# process) and, for every other cell class, its slider positions for 100 steps each
# (`--cell CLASS --every-position --steps 100`), and a run under a protocol with seeded noise
# (docs/tc-rebound.txt), hashed as they stream and compared with the x86-x87 one: bit-identical
# text, line ends aside (Windows writes CR LF). The two x86 builds, which run natively, also hash
# every cell class's whole sweep (`--cell CLASS --every-position --steps 3000`) and a run under a
# protocol with a segment of every kind (tests/data/every-segment.txt) for each class, and compare
# that hash too. Then one lesson verdict: a kept run of the
# rebound burst checked against its built-in lesson page (`rsneuron-sim --check`), its printed
# verdicts and exit code the same as x86-x87's.
#
#   tools/test-platforms.sh [--full-soft] [--x87-from BUILD_DIR] [--soft-sim-only]
#
# --full-soft: also build everything (with Qt) with RSNEURON_SOFT_EXTENDED=ON in
# build-platforms/x86-soft-full and run the whole test suite there.
# --x87-from BUILD_DIR: x86-x87 is the optimised x86-64 build in BUILD_DIR, whose tests have
# already run there: only its simulator's checks run, nothing is built for it.
# --soft-sim-only: x86-soft builds the simulator alone, for when the whole suite runs on the
# software arithmetic elsewhere (the sanitizer build of tools/test-sanitizers.sh).
# Continuous integration (.ci/run) passes both, as its other builds have built and tested these.
#
# Builds go to build-platforms/. Installs what it needs (tools/setup.sh cross). Exit 0 only when
# every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/generator.sh

usage() {
    echo "usage: $0 [--full-soft] [--x87-from BUILD_DIR] [--soft-sim-only]" >&2
    exit 2
}
full_soft=0
x87_from=
soft_sim_only=0
while (($#)); do
    case $1 in
    --full-soft) full_soft=1 ;;
    --x87-from)
        (($# >= 2)) || usage
        x87_from=$(cd "$2" && pwd)
        shift
        ;;
    --soft-sim-only) soft_sim_only=1 ;;
    *) usage ;;
    esac
    shift
done
if [[ -n $x87_from && ! -x $x87_from/cli/rsneuron-sim ]]; then
    echo "platforms: no simulator in $x87_from/cli: build it first" >&2
    exit 2
fi

bash tools/setup.sh cross
if ((full_soft)); then
    bash tools/setup.sh test
fi

out=$root/build-platforms
mkdir -p "$out"
jobs=$(nproc)
note() { echo "platforms: $*" >&2; }
started=$EPOCHREALTIME

# configure NAME [CMAKE ARGS...]
configure() {
    local name=$1
    shift
    cmake -S "$root" -B "$out/$name" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DRSNEURON_BENCHMARKS=OFF -DRSNEURON_WITH_QT=OFF "$@" >"$out/$name.configure.log" 2>&1 ||
        {
            tail -n 20 "$out/$name.configure.log" >&2
            return 1
        }
}

# build NAME TARGETS...: only what the checks need.
build() {
    local name=$1
    shift
    cmake --build "$out/$name" --parallel "$jobs" --target "$@" >"$out/$name.build.log" 2>&1 || {
        grep -E 'error|Error' "$out/$name.build.log" | head -n 20 >&2
        return 1
    }
}

# check NAME TEST_DIR SIM [RUNNER...]: the tests of the build in TEST_DIR (none when it is
# empty), then the hash of its sweep CSV in NAME.sha256 and its lesson verdict in NAME.verdict;
# for x86-*, the hash of every class's whole sweep in NAME.full.sha256. Writes NAME.result:
# "pass" or what failed.
check() {
    local name=$1 test_dir=$2 sim=$3
    shift 3
    local result=pass
    # The fuzzers and the suites of other libraries belong to the main suite, not to this check.
    if [[ -n $test_dir ]] && ! ctest --test-dir "$test_dir" --output-on-failure --timeout 900 \
        -E '^fuzz_|_NOT_BUILT$' >"$out/$name.ctest.log" 2>&1; then
        result="tests failed (see $out/$name.ctest.log)"
    fi
    if ! {
        "$@" "$sim" --every-position --steps 3000 &&
            for cell in ib ch lts fs tc rtn; do
                "$@" "$sim" --cell "$cell" --every-position --steps 100 || exit 1
            done &&
            "$@" "$sim" --cell tc --current 0 --steps 1000 --protocol docs/tc-rebound.txt
    } 2>"$out/$name.sim.err" | tr -d '\r' | sha256sum | cut -d' ' -f1 >"$out/$name.sha256"; then
        result="rsneuron-sim failed: $(head -c 300 "$out/$name.sim.err")"
    fi
    if [[ $name == x86-* ]] && ! {
        for cell in rs ib ch lts fs tc rtn; do
            "$sim" --cell "$cell" --every-position --steps 3000 &&
                "$sim" --cell "$cell" --current 0 --steps 3000 \
                    --protocol tests/data/every-segment.txt || exit 1
        done
    } 2>>"$out/$name.sim.err" | sha256sum | cut -d' ' -f1 >"$out/$name.full.sha256"; then
        result="rsneuron-sim failed on the whole sweeps: $(head -c 300 "$out/$name.sim.err")"
    fi
    # Paths relative to the source tree, which every runner (Wine too) reads alike.
    local code=0
    "$@" "$sim" --check lesson/builtin/06-rebound.lesson tests/data/rebound.rsnrun \
        2>>"$out/$name.sim.err" | tr -d '\r' >"$out/$name.verdict" || code=$?
    echo "exit $code" >>"$out/$name.verdict"
    echo "$result" >"$out/$name.result"
}

wine_runner=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
export WINEDEBUG=-all
export WINEPREFIX=$out/wine-prefix # a fresh, private Wine set-up

pids=()
note "x86-x87 and x86-soft"
if [[ -n $x87_from ]]; then
    check x86-x87 "" "$x87_from/cli/rsneuron-sim" &
else
    configure x86-x87 -DRSNEURON_SOFT_EXTENDED=OFF
    build x86-x87 rsneuron-sim model_tests cell_tests protocol_tests arithmetic_tests cli_tests
    check x86-x87 "$out/x86-x87" "$out/x86-x87/cli/rsneuron-sim" &
fi
pids+=("$!")
configure x86-soft -DRSNEURON_SOFT_EXTENDED=ON
if ((soft_sim_only)); then
    build x86-soft rsneuron-sim
    check x86-soft "" "$out/x86-soft/cli/rsneuron-sim" &
else
    build x86-soft rsneuron-sim model_tests cell_tests protocol_tests cli_tests # arithmetic_tests is the same in both
    check x86-soft "$out/x86-soft" "$out/x86-soft/cli/rsneuron-sim" &
fi
pids+=("$!")

note "windows (MinGW-w64, under Wine)"
configure windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
build windows rsneuron-sim model_tests cell_tests protocol_tests arithmetic_tests
# Wine makes its set-up on first use and finishes it in the background (16 s on a quiet machine):
# made and waited for here, so that no test starts on half of it.
wine_server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if ! { "$wine_runner" wineboot --init && "$wine_server" -w; } >"$out/wine-boot.log" 2>&1; then
    echo "Wine could not make its set-up in $WINEPREFIX (see $out/wine-boot.log)" >&2
fi
check windows "$out/windows" "$out/windows/cli/rsneuron-sim.exe" "$wine_runner" &
pids+=("$!")

note "aarch64 (under qemu)"
configure aarch64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
build aarch64 rsneuron-sim model_tests cell_tests protocol_tests arithmetic_tests
check aarch64 "$out/aarch64" "$out/aarch64/cli/rsneuron-sim" qemu-aarch64 -L /usr/aarch64-linux-gnu &
pids+=("$!")

if ((full_soft)); then
    note "x86-soft-full: the whole suite with the step in software"
    configure x86-soft-full -DRSNEURON_SOFT_EXTENDED=ON -DRSNEURON_WITH_QT=ON
    cmake --build "$out/x86-soft-full" --parallel "$jobs" >"$out/x86-soft-full.build.log" 2>&1 || {
        grep -E 'error|Error' "$out/x86-soft-full.build.log" | head -n 20 >&2
        exit 1
    }
fi

for pid in "${pids[@]}"; do
    wait "$pid"
done
if ((full_soft)); then
    if ctest --test-dir "$out/x86-soft-full" --parallel "$jobs" --output-on-failure \
        >"$out/x86-soft-full.ctest.log" 2>&1; then
        echo pass >"$out/x86-soft-full.result"
    else
        echo "tests failed (see $out/x86-soft-full.ctest.log)" >"$out/x86-soft-full.result"
    fi
fi

reference=$(cat "$out/x86-x87.sha256")
failed=0
if ! grep -qx 'exit 0' "$out/x86-x87.verdict"; then
    echo "platforms: the rebound run does not meet its lesson page on x86-x87:" >&2
    cat "$out/x86-x87.verdict" >&2
    failed=1
fi
for name in x86-x87 x86-soft windows aarch64; do
    result=$(cat "$out/$name.result")
    hash=$(cat "$out/$name.sha256")
    if [[ $result == pass && $hash != "$reference" ]]; then
        result="CSV differs from x86-x87 ($hash)"
    elif [[ $result == pass && -f $out/$name.full.sha256 ]] &&
        ! cmp -s "$out/$name.full.sha256" "$out/x86-x87.full.sha256"; then
        result="the whole sweeps differ from x86-x87 ($(cat "$out/$name.full.sha256"))"
    elif [[ $result == pass ]] && ! cmp -s "$out/$name.verdict" "$out/x86-x87.verdict"; then
        result="lesson verdict differs from x86-x87 (see $out/$name.verdict)"
    fi
    [[ $result == pass ]] || failed=1
    printf 'platforms: %-9s %s\n' "$name" "$result"
done
if ((full_soft)); then
    result=$(cat "$out/x86-soft-full.result")
    [[ $result == pass ]] || failed=1
    printf 'platforms: %-9s %s\n' "x86-soft, whole suite" "$result"
fi
printf 'platforms: sweep CSV sha256 %s; whole sweeps of every class %s; %.0f s in all\n' \
    "$reference" "$(cat "$out/x86-x87.full.sha256")" \
    "$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')"
exit "$failed"

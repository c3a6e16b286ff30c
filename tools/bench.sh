#!/usr/bin/env bash
# The performance figures in one table. Sets up what is missing, builds the Release build in
# build-bench/, measures every figure side by side with its baseline in the same run (absolute
# times on a shared machine are noise; the ratios are what count) and prints
#   figure | measured | baseline | ratio or share | goal | pass/miss
# under a line naming the machine. Raw outputs stay in build-bench/bench-results/.
#
#   tools/bench.sh [--paint-every-tick]
#
# --paint-every-tick: figure 7 paints every one of the million ticks of its late run (minutes)
# rather than only its last 20,000.
#
# Nothing here is a test: it asserts nothing and exits 0 whatever the figures are (non-zero only
# when a measurement could not be made). Every process it starts is ended by its id.
set -euo pipefail
cd "$(dirname "$0")/.."

growth_args=()
for arg in "$@"; do
    case $arg in
    --paint-every-tick) growth_args+=(--paint-every-tick) ;;
    *)
        echo "usage: $0 [--paint-every-tick]" >&2
        exit 2
        ;;
    esac
done

bash tools/setup.sh test
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRSNEURON_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target rsneuron rsneuron-sim bench_model \
    bench_arithmetic bench_tick bench_tick_growth bare_loop bare_window bench_fi_sweep \
    bench_window_frame >/dev/null
build=$(cd "$build" && pwd)
results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
bench="$build/bench"
app="$build/app/rsneuron"
sim="$build/cli/rsneuron-sim"

# ---------------------------------------------------------------------------------------------
# Helpers.

note() { echo "bench: $*" >&2; }
die() {
    echo "bench: $*" >&2
    exit 1
}

# median: the median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
calc() { awk "BEGIN { printf \"%.6g\\n\", $1 }"; }
# fmt VALUE [DIGITS]: VALUE to DIGITS significant digits (3).
fmt() { awk -v v="$1" -v p="${2:-3}" 'BEGIN { printf("%." p "g", v) }'; }
# ratio_text VALUE: a ratio to three decimals, as "1.234x".
ratio_text() { awk -v v="$1" 'BEGIN { printf("%.3fx", v) }'; }
# at_most VALUE LIMIT: prints pass or miss.
at_most() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "pass" : "miss" }'; }

# bench_json FILE NAME FIELD: FIELD of the entry NAME in a Google Benchmark JSON file.
bench_json() {
    awk -v name="\"$2\"" -v field="\"$3\"" '
        $1 == "\"name\":" { current = $2; sub(/,$/, "", current) }
        $1 == field ":" && current == name { value = $2; sub(/,$/, "", value); print value; exit }
    ' "$1"
}

rows=()
# row FIGURE MEASURED BASELINE RATIO GOAL VERDICT
row() { rows+=("$(printf '%s\t%s\t%s\t%s\t%s\t%s' "$@")"); }

# ---------------------------------------------------------------------------------------------
# Processes: every one started here is recorded and ended by its id.

source tools/processes.sh # the working folder is the project root
trap stop_tracked_processes EXIT
trap 'exit 1' INT TERM


# ---------------------------------------------------------------------------------------------
# The machine.

cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)
cpu_family=$(awk -F': *' '/^cpu family/ { print $2; exit }' /proc/cpuinfo)
cpu_model=$(awk -F': *' '/^model[ \t]*:/ { print $2; exit }' /proc/cpuinfo)
compiler=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$build/CMakeCache.txt")
machine="machine: $cpu (family $cpu_family, model $cpu_model), $(nproc) cores, Linux $(uname -r), \
$("$compiler" --version | head -n 1), Qt $(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo '?')"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
note "$machine"
note "load average at the start: $load_start"

# ---------------------------------------------------------------------------------------------
# 1. NeuronStep per step against a plain double loop of the same formula: the medians of 10
#    repetitions, interleaved at random, of the CPU time per step.

note "1: bench_model"
"$bench/bench_model" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/bench_model.json" \
    --benchmark_out_format=json >"$results/bench_model.txt" 2>&1 || die "bench_model failed"
step_ns=$(bench_json "$results/bench_model.json" BM_NeuronStep_median cpu_time)
plain_ns=$(bench_json "$results/bench_model.json" BM_PlainDoubleStep_median cpu_time)
ratio=$(calc "$step_ns / $plain_ns")
row "1 NeuronStep per step" "$(fmt "$step_ns") ns" "$(fmt "$plain_ns") ns (double loop)" \
    "$(ratio_text "$ratio")" "<= 1.5x" "$(at_most "$ratio" 1.5)"

# ---------------------------------------------------------------------------------------------
# 8. The step in software (Boost cpp_bin_float, the arithmetic of builds where long double is not
#    the x87 format) against the step on the x87 unit; MPFR beside them for the record. Medians
#    of 10 repetitions, interleaved at random, of the CPU time per carried step.

note "8: bench_arithmetic"
"$bench/bench_arithmetic" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/bench_arithmetic.json" \
    --benchmark_out_format=json >"$results/bench_arithmetic.txt" 2>&1 || die "bench_arithmetic failed"
x87_ns=$(bench_json "$results/bench_arithmetic.json" BM_StepX87_median cpu_time)
soft_ns=$(bench_json "$results/bench_arithmetic.json" BM_StepCppBinFloat_median cpu_time)
mpfr_ns=$(bench_json "$results/bench_arithmetic.json" BM_StepMpfr_median cpu_time)
[[ -n $x87_ns && -n $soft_ns ]] || die "no step figures in bench_arithmetic's output"
ratio=$(calc "$soft_ns / $x87_ns")
row "8 step in software (cpp_bin_float)" "$(fmt "$soft_ns") ns" "$(fmt "$x87_ns") ns (x87)" \
    "$(ratio_text "$ratio")" "<= 10x" "$(at_most "$ratio" 10)"
if [[ -n $mpfr_ns ]]; then
    row "8 step on MPFR (not used)" "$(fmt "$mpfr_ns") ns" "$(fmt "$x87_ns") ns (x87)" \
        "$(ratio_text "$(calc "$mpfr_ns / $x87_ns")")" "-" "-"
fi

# ---------------------------------------------------------------------------------------------
# 2. rsneuron-sim --summary for 10,000,000 steps against the bare loop: 7 runs of each,
#    alternating, median wall time. Both must count the same resets.

note "2: rsneuron-sim --summary against bare_loop"
TIMEFORMAT='%3R %3U %3S'
: >"$results/sim.times"
: >"$results/bare.times"
for ((run = 0; run < 7; run++)); do
    { time "$sim" --summary --steps 10000000 --current 70 >"$results/sim.out"; } 2>>"$results/sim.times"
    { time "$bench/bare_loop" 10000000 70 >"$results/bare.out"; } 2>>"$results/bare.times"
done
sim_resets=$(awk '$1 == "resets:" { print $2 }' "$results/sim.out")
bare_resets=$(awk '$1 == "resets:" { print $2 }' "$results/bare.out")
[[ -n $sim_resets && $sim_resets == "$bare_resets" ]] ||
    die "rsneuron-sim counts ${sim_resets:-no} resets, bare_loop ${bare_resets:-none}: not the same computation"
sim_s=$(awk '{ print $1 }' "$results/sim.times" | median)
bare_s=$(awk '{ print $1 }' "$results/bare.times" | median)
sim_cpu=$(awk '{ print $2 + $3 }' "$results/sim.times" | median)
bare_cpu=$(awk '{ print $2 + $3 }' "$results/bare.times" | median)
ratio=$(calc "$sim_s / $bare_s")
row "2 rsneuron-sim --summary, 1e7 steps" "$(fmt "$sim_s") s" "$(fmt "$bare_s") s (bare_loop)" \
    "$(ratio_text "$ratio")" \
    "<= 1.5x" "$(at_most "$ratio" 1.5)"

# ---------------------------------------------------------------------------------------------
# 3. One tick with the repaint of the whole chart (offscreen, 545 x 278) as a share of the
#    10 ms tick period: bench_tick's median of 5 repetitions, in both modes.

note "3: bench_tick"
QT_QPA_PLATFORM=offscreen "$bench/bench_tick" --benchmark_filter=BM_TickWithRepaint \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/bench_tick.json" --benchmark_out_format=json \
    >"$results/bench_tick.txt" 2>&1 || die "bench_tick failed"
for mode in 0 1; do
    name="scrolling"
    [[ $mode == 1 ]] && name="fixed X"
    share=$(bench_json "$results/bench_tick.json" "BM_TickWithRepaint/fixedX:${mode}_median" \
        pct_of_10ms_tick)
    [[ -n $share ]] || die "no BM_TickWithRepaint/fixedX:$mode in bench_tick's output"
    row "3 tick + repaint, $name" "$(fmt "$(calc "$share * 100")") us" "10 ms (tick period)" \
        "$(fmt "$share") %" "<= 2 %" "$(at_most "$share" 2)"
done

# ---------------------------------------------------------------------------------------------
# 9. The f-I sweep (1001 slider positions x 3000 steps from rest): the fast sweep (neurons side
#    by side, one thread per core) against the plain loop stepping one neuron after the other;
#    medians of 10 interleaved repetitions of the wall time. The tests check that both give the
#    same results to the bit.

note "9: bench_fi_sweep"
"$bench/bench_fi_sweep" --benchmark_filter='BM_FiSweepPlain|BM_FiSweepFast/0' \
    --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/bench_fi_sweep.json" \
    --benchmark_out_format=json >"$results/bench_fi_sweep.txt" 2>&1 || die "bench_fi_sweep failed"
fast_ms=$(bench_json "$results/bench_fi_sweep.json" BM_FiSweepFast/0/real_time_median real_time)
plain_ms=$(bench_json "$results/bench_fi_sweep.json" BM_FiSweepPlain/real_time_median real_time)
[[ -n $fast_ms && -n $plain_ms ]] || die "no f-I sweep figures in bench_fi_sweep's output"
ratio=$(calc "$fast_ms / $plain_ms")
row "9 f-I sweep, 1001 x 3000 steps" "$(fmt "$fast_ms") ms" "$(fmt "$plain_ms") ms (plain loop)" \
    "$(ratio_text "$ratio")" "<= 0.333x" "$(at_most "$ratio" 0.333)"

# ---------------------------------------------------------------------------------------------
# 4-6. The window under a real X server (Xvfb) and window manager (openbox), against a bare Qt
#      widget window of the same size.

for tool in Xvfb openbox wmctrl xdotool; do
    command -v "$tool" >/dev/null || die "'$tool' is not installed (bash tools/setup.sh test installs it)"
done
desktop="$results/desktop"
mkdir -p -m 700 "$desktop" "$desktop/runtime"
: >"$desktop/display"
Xvfb -displayfd 7 -screen 0 1920x1080x24 -nolisten tcp -noreset 7>"$desktop/display" \
    2>"$desktop/xvfb.log" &
pids+=("$!")
poll 10 test -s "$desktop/display" || die "Xvfb reported no display within 10 s"
export DISPLAY=":$(head -n 1 "$desktop/display")"
openbox --sm-disable >"$desktop/openbox.log" 2>&1 &
pids+=("$!")
poll 10 eval 'wmctrl -m >/dev/null 2>&1' || die "openbox did not answer within 10 s"
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$desktop/runtime"
clk_tck=$(getconf CLK_TCK)

# cpu_ticks PID: user + system time of all its threads, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# wakeups PID: voluntary context switches of all its threads.
wakeups() { cat /proc/"$1"/task/*/status | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n }'; }
# cpu_ns PID: time on a processor of all its threads, in nanoseconds (finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%.0f\n", n }'; }
hwm_kib() { awk '$1 == "VmHWM:" { print $2 }' "/proc/$1/status"; }
now() { echo "$EPOCHREALTIME"; }

# start_window EXE TITLE LOG [ARGS...]: starts a window program and waits for its window; sets
# win_pid and win.
start_window() {
    "$1" "${@:4}" >"$3" 2>&1 &
    win_pid=$!
    pids+=("$win_pid")
    win=$(timeout 20 xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -n 1) ||
        true
    [[ -n $win ]] || die "no window named '$2' within 20 s: $(tail -n 3 "$3")"
}

# 5. Time from process start to the first painted frame: each program quits right after its
#    window's first paint (RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT=1); 10 runs of each,
#    alternating, median wall time of the whole process.
note "5: start to first frame"
: >"$results/first_paint_app.times"
: >"$results/first_paint_bare.times"
for ((run = 0; run < 10; run++)); do
    for which in app bare; do
        exe=$app
        [[ $which == bare ]] && exe=$bench/bare_window
        start=$(now)
        RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT=1 timeout 20 "$exe" >"$desktop/first_paint.log" 2>&1 ||
            die "$exe did not quit after its first paint: $(tail -n 3 "$desktop/first_paint.log")"
        calc "$(now) - $start" >>"$results/first_paint_$which.times"
    done
done
app_first=$(median <"$results/first_paint_app.times")
bare_first=$(median <"$results/first_paint_bare.times")
ratio=$(calc "$app_first / $bare_first")
row "5 start to first frame" "$(fmt "$(calc "$app_first * 1000")") ms" \
    "$(fmt "$(calc "$bare_first * 1000")") ms (bare window)" "$(ratio_text "$ratio")" "<= 1.3x" \
    "$(at_most "$ratio" 1.3)"

# 4 and 6. The program: 5 s idle before Start (CPU time and wakeups), then 10 s of ticking after
#    a click on Start (CPU time against wall time; at 100 ticks a second it wakes ~1000 times),
#    then its peak resident memory. Over the same 10 s the bare window repaints an area of the
#    chart's size and place every 10 ms with a white fill and an 80-point line: what Qt and the
#    X server cost for a plain chart's repaint on this machine at that moment, against which the
#    program's CPU time is set (and four times more, each pair started afresh: the median of five
#    ratios). The bare window without that repaint then runs for as long, for its peak memory.
note "4, 6: the window idle for 5 s, then running for 10 s"
start_window "$app" "Regular Spiking" "$desktop/app.log"
app_pid=$win_pid
sleep 2 # let the start-up's own events settle
idle_cpu0=$(cpu_ticks "$app_pid")
idle_wake0=$(wakeups "$app_pid")
idle_t0=$(now)
sleep 5
idle_cpu1=$(cpu_ticks "$app_pid")
idle_wake1=$(wakeups "$app_pid")
idle_t1=$(now)
app_win=$win
start_window "$bench/bare_window" "Bare Qt Window" "$desktop/bare_repaint.log" --repaint-every-10ms
repaint_pid=$win_pid
sleep 1
# Start, 24 and 12 pixels into the button at (665, 11) of the client area.
xdotool mousemove --window "$app_win" --sync 689 23 click 1
repaint_cpu0=$(cpu_ticks "$repaint_pid")
repaint_ns0=$(cpu_ns "$repaint_pid")
run_ns0=$(cpu_ns "$app_pid")
run_cpu0=$(cpu_ticks "$app_pid")
run_wake0=$(wakeups "$app_pid")
run_t0=$(now)
sleep 10
run_cpu1=$(cpu_ticks "$app_pid")
repaint_cpu1=$(cpu_ticks "$repaint_pid")
run_ns1=$(cpu_ns "$app_pid")
repaint_ns1=$(cpu_ns "$repaint_pid")
run_wake1=$(wakeups "$app_pid")
run_t1=$(now)
app_hwm=$(hwm_kib "$app_pid")
stop_process "$app_pid"
stop_process "$repaint_pid"
run_wakeups=$((run_wake1 - run_wake0))
((run_wakeups >= 500)) ||
    die "only $run_wakeups wakeups in 10 s after the click on Start: the simulation did not run"

calc "($run_ns1 - $run_ns0) / ($repaint_ns1 - $repaint_ns0)" >"$results/cpu_ratio.txt"
echo "$run_ns0 $run_ns1 $repaint_ns0 $repaint_ns1" >"$results/cpu_ns.txt"

# Four more side-by-side runs of 10 s for the ratio alone: single pairs range over +-20 % on a
# shared machine, and the median of five holds still where three did not.
for ((round = 1; round < 5; round++)); do
    start_window "$app" "Regular Spiking" "$desktop/app.log"
    pair_app=$win_pid
    pair_win=$win
    start_window "$bench/bare_window" "Bare Qt Window" "$desktop/bare_repaint.log" \
        --repaint-every-10ms
    pair_bare=$win_pid
    sleep 1
    xdotool mousemove --window "$pair_win" --sync 689 23 click 1
    sleep 1
    a0=$(cpu_ns "$pair_app")
    b0=$(cpu_ns "$pair_bare")
    sleep 10
    a1=$(cpu_ns "$pair_app")
    b1=$(cpu_ns "$pair_bare")
    stop_process "$pair_app"
    stop_process "$pair_bare"
    calc "($a1 - $a0) / ($b1 - $b0)" >>"$results/cpu_ratio.txt"
    echo "$a0 $a1 $b0 $b1" >>"$results/cpu_ns.txt"
done

start_window "$bench/bare_window" "Bare Qt Window" "$desktop/bare.log"
bare_pid=$win_pid
sleep 17
bare_hwm=$(hwm_kib "$bare_pid")
stop_process "$bare_pid"

ratio=$(calc "$app_hwm / $bare_hwm")
row "4 peak memory (VmHWM), 10 s running" "$(fmt "$(calc "$app_hwm / 1024")") MiB" \
    "$(fmt "$(calc "$bare_hwm / 1024")") MiB (bare window)" "$(ratio_text "$ratio")" "<= 1.3x" \
    "$(at_most "$ratio" 1.3)"

run_cpu_s=$(calc "($run_cpu1 - $run_cpu0) / $clk_tck")
run_wall=$(calc "$run_t1 - $run_t0")
share=$(calc "100 * $run_cpu_s / $run_wall")
repaint_share=$(calc "100 * ($repaint_cpu1 - $repaint_cpu0) / $clk_tck / $run_wall")
cpu_ratio=$(median <"$results/cpu_ratio.txt")
row "6 CPU while running, against bare" \
    "$(fmt "$(calc "($run_ns1 - $run_ns0) / 1e9")") s CPU in $(fmt "$run_wall") s" \
    "$(fmt "$(calc "($repaint_ns1 - $repaint_ns0) / 1e9")") s (bare window, fill + 80-point line every 10 ms)" \
    "$(ratio_text "$cpu_ratio") (median of $(tr '\n' ' ' <"$results/cpu_ratio.txt"| awk '{ for (i = 1; i <= NF; i++) printf("%s%.3f", i > 1 ? ", " : "", $i) }'))" \
    "<= 1.2x" "$(at_most "$cpu_ratio" 1.2)"
row "6 CPU while running" "$run_cpu_s s CPU in $(fmt "$run_wall") s" \
    "$(fmt "$repaint_share") % (bare window, fill + line every 10 ms)" "$(fmt "$share") % of a core" \
    "<= 3 %" "$(at_most "$share" 3)"
# The same frame offscreen, without a display: the tick, the repaint and the flush it asks for,
# against the bare window's repaint. Steadier than the share above (no X server to share the
# machine with), it shows the window's own part of that share.
note "6: bench_window_frame"
QT_QPA_PLATFORM=offscreen "$bench/bench_window_frame" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$results/bench_window_frame.json" 2>"$results/bench_window_frame.log" ||
    die "bench_window_frame failed: $(tail -n 3 "$results/bench_window_frame.log")"
frame_ns=$(bench_json "$results/bench_window_frame.json" "BM_WindowFrame/pA:10_median" cpu_time)
bare_frame_ns=$(bench_json "$results/bench_window_frame.json" BM_BareFrame_median cpu_time)
[[ -n $frame_ns && -n $bare_frame_ns ]] || die "no frame figures in bench_window_frame's output"
row "6 frame offscreen (tick, repaint, flush)" "$(fmt "$(calc "$frame_ns / 1000")") us" \
    "$(fmt "$(calc "$bare_frame_ns / 1000")") us (bare window's repaint)" \
    "$(ratio_text "$(calc "$frame_ns / $bare_frame_ns")")" "-" "-"
idle_cpu_ms=$(calc "1000 * ($idle_cpu1 - $idle_cpu0) / $clk_tck")
idle_wakeups=$((idle_wake1 - idle_wake0))
idle_verdict=miss
if [[ $(at_most "$idle_cpu_ms" 10) == pass && $idle_wakeups -le 5 ]]; then
    idle_verdict=pass
fi
row "6 idle before Start" "$idle_cpu_ms ms CPU, $idle_wakeups wakeups" \
    "$(fmt "$(calc "$idle_t1 - $idle_t0")") s wall" "-" "~0 CPU, <= 5 wakeups" "$idle_verdict"

# ---------------------------------------------------------------------------------------------
# 7. The tick after 1,000,000 ticks against the tick after 1,000, both modes, with and without
#    the repaint.

note "7: bench_tick_growth"
QT_QPA_PLATFORM=offscreen "$bench/bench_tick_growth" "${growth_args[@]}" >"$results/growth.txt" \
    2>"$results/growth.log" || die "bench_tick_growth failed: $(tail -n 3 "$results/growth.log")"
while read -r _ mode kind _ early _ late _ ratio; do
    what="tick"
    [[ $kind == repaint ]] && what="tick + repaint"
    row "7 $what, $mode, after 1e6" "$(fmt "$(calc "$late / 1000")") us" \
        "$(fmt "$(calc "$early / 1000")") us (after 1e3)" "$(ratio_text "$ratio")" "<= 1.10x" \
        "$(at_most "$ratio" 1.10)"
done <"$results/growth.txt"

# ---------------------------------------------------------------------------------------------
# The table.

load_end=$(cut -d' ' -f1-3 /proc/loadavg)
{
    echo "$machine"
    echo "load average: $load_start at the start, $load_end at the end"
    echo
    {
        printf 'figure\tmeasured\tbaseline\tratio/share\tgoal\tresult\n'
        printf '%s\n' "${rows[@]}"
    } | awk -F'\t' '
        { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
        END {
            for (r = 1; r <= NR; r++) {
                line = ""
                for (i = 1; i <= 6; i++) line = line sprintf("%-" width[i] "s", cell[r, i]) (i < 6 ? " | " : "")
                print line
                if (r == 1) { rule = ""; for (i = 1; i <= 6; i++) rule = rule sprintf("%" width[i] "s", "") (i < 6 ? "-+-" : ""); gsub(/ /, "-", rule); print rule }
            }
        }'
    echo
    echo "1, 3, 7, 8: CPU time of the measuring thread. 2, 5: wall time of whole processes; 9: wall time (2 by CPU" \
        "time: $sim_cpu s against $bare_cpu s, $(fmt "$(calc "$sim_cpu / $bare_cpu")")x)."
} | tee "$results/table.txt"

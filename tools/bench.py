#!/usr/bin/env python3
"""The performance figures in one table.

Sets up what is missing, builds the Release build in build-bench/, measures every figure side by
side with its baseline in the same run (absolute times on a shared machine are noise; the ratios
are what count) and prints one markdown table

    | # | what | measured | baseline | ratio | goal | result |

under a line naming the machine. Raw outputs stay in build-bench/bench-results/.

    python3 tools/bench.py [--paint-every-tick | --start-and-memory]

--paint-every-tick: the late run of the tick-growth figures paints every one of its million
ticks (minutes) rather than only its last 20,000.
--start-and-memory: only the start to the first frame and the peak memory (a minute), measured
as in the whole run; the table numbers them 1 and 2.

Nothing here is a test: it asserts nothing and exits 0 whatever the figures are (non-zero only
when a measurement could not be made). Every process it starts is ended by its id.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-bench"
RESULTS = BUILD / "bench-results"
BENCH = BUILD / "bench"
APP = BUILD / "app" / "rsneuron"
SIM = BUILD / "cli" / "rsneuron-sim"
TARGETS = [
    "rsneuron", "rsneuron-sim", "bench_model", "bench_arithmetic", "bench_tick",
    "bench_tick_growth", "bare_loop", "bare_window", "bench_fi_sweep", "bench_window_frame",
    "bench_recompute",
]
SIM_STEPS = 10_000_000
SIM_CURRENT = 70
APP_TITLE = "Regular Spiking"
BARE_TITLE = "Bare Qt Window"
# How long a window may take to show: generous, for a machine busy with other work.
WINDOW_WAIT_S = 60
START_BUTTON = (689, 23)  # 24 and 12 pixels into the Start button at (665, 11) of the client area
SLIDER_TRACK = (595, 150)  # the middle of the slider's track: a click gives it the focus


class MeasurementFailed(Exception):
    """A figure could not be measured: the run stops with exit code 1."""


def note(text):
    print(f"bench: {text}", file=sys.stderr, flush=True)


# ------------------------------------------------------------------------------------------------
# Numbers and the table.


def fmt(value, digits=3):
    """VALUE to DIGITS significant digits."""
    return f"{value:.{digits}g}"


def ratio_text(value):
    return f"{value:.3f}x"


def verdict(passed):
    return "pass" if passed else "fail"


# What each figure's time is (the legend under the table).
THREAD_CPU = "CPU time of the measuring thread"
PROCESS_WALL = "wall time of whole processes"
SWEEP_WALL = "wall time of the sweep"
PROCESS_CPU = "CPU time of whole processes, all threads"
MEMORY = "peak resident memory"


@dataclass
class Row:
    clock: str
    what: str
    measured: str
    baseline: str
    ratio: str
    goal: str
    result: str


class Table:
    """The figures in the order they are added, numbered from 1."""

    HEADER = ("#", "what", "measured", "baseline", "ratio", "goal", "result")

    def __init__(self):
        self.rows = []

    def add(self, clock, what, measured, baseline, ratio, goal="-", result="-"):
        self.rows.append(Row(clock, what, measured, baseline, ratio, goal, result))

    def at_most(self, clock, what, measured, baseline, value, limit, shown_value, goal_text):
        """A row whose goal is VALUE <= LIMIT."""
        self.add(clock, what, measured, baseline, shown_value, goal_text, verdict(value <= limit))

    def legend(self):
        """Which figures use which clock, one sentence each: "1-3, 6: CPU time of ..."."""
        spans = {}  # clock: [first, last] of each run of consecutive figures
        for number, row in enumerate(self.rows, start=1):
            runs = spans.setdefault(row.clock, [])
            if runs and runs[-1][1] == number - 1:
                runs[-1][1] = number
            else:
                runs.append([number, number])
        return " ".join(
            ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in runs) + f": {clock}."
            for clock, runs in spans.items())

    def render(self):
        cells = [self.HEADER] + [
            (str(number), row.what, row.measured, row.baseline, row.ratio, row.goal, row.result)
            for number, row in enumerate(self.rows, start=1)
        ]
        widths = [max(len(line[i]) for line in cells) for i in range(len(self.HEADER))]

        def line(values):
            return "| " + " | ".join(v.ljust(w) for v, w in zip(values, widths)) + " |"

        rule = "|" + "|".join("-" * (w + 2) for w in widths) + "|"
        return "\n".join([line(cells[0]), rule] + [line(c) for c in cells[1:]])


# ------------------------------------------------------------------------------------------------
# Processes: every one started here is tracked and ended by its id, newest first.


class Processes:
    def __init__(self):
        self.running = []

    def start(self, args, log_path, **kwargs):
        with open(log_path, "wb") as log:
            process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, **kwargs)
        self.running.append(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        if process in self.running:
            self.running.remove(process)

    def stop_all(self):
        for process in reversed(list(self.running)):
            self.stop(process)


def run_checked(args, stdout_path, what, env=None):
    """Runs ARGS to completion, its output in STDOUT_PATH; a non-zero exit fails the figure."""
    with open(stdout_path, "wb") as out:
        done = subprocess.run(args, stdout=out, stderr=subprocess.STDOUT, env=env, check=False)
    if done.returncode != 0:
        raise MeasurementFailed(f"{what} failed (exit {done.returncode}): {tail(stdout_path)}")


def tail(path, lines=3):
    try:
        return " / ".join(Path(path).read_text(errors="replace").splitlines()[-lines:])
    except OSError:
        return "(no output)"


def timed_run(args, stdout_path):
    """Runs ARGS; returns its wall time and its user + system CPU time, in seconds."""
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        process = subprocess.Popen(args, stdout=out)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise MeasurementFailed(f"{args[0]} exited with {process.returncode}")
    return wall, usage.ru_utime, usage.ru_stime


# ------------------------------------------------------------------------------------------------
# Google Benchmark's JSON.


def benchmark_entries(path):
    try:
        with open(path, encoding="utf-8") as file:
            data = json.load(file)
    except (OSError, json.JSONDecodeError) as error:
        raise MeasurementFailed(f"cannot read {path}: {error}") from error
    return {entry["name"]: entry for entry in data.get("benchmarks", [])}


def field(entries, name, key, source):
    try:
        return float(entries[name][key])
    except (KeyError, TypeError, ValueError) as error:
        raise MeasurementFailed(f"no {key} of {name} in {source}") from error


def run_benchmark(executable, stem, args, env=None):
    """Runs a Google Benchmark program with its JSON in RESULTS/STEM.json; returns its entries."""
    json_path = RESULTS / f"{stem}.json"
    run_checked(
        [str(BENCH / executable), *args, f"--benchmark_out={json_path}",
         "--benchmark_out_format=json"],
        RESULTS / f"{stem}.txt", executable, env=env)
    return benchmark_entries(json_path)


MEDIANS_OF_10 = ["--benchmark_repetitions=10", "--benchmark_enable_random_interleaving=true",
                 "--benchmark_report_aggregates_only=true"]


def offscreen_env():
    return {**os.environ, "QT_QPA_PLATFORM": "offscreen"}


# ------------------------------------------------------------------------------------------------
# The machine.


def cpuinfo_field(name):
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        key, _, value = line.partition(":")
        if key.strip() == name:
            return value.strip()
    return "?"


def machine_line():
    compiler = "?"
    for line in (BUILD / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_CXX_COMPILER:"):
            compiler = line.partition("=")[2]
    compiler_version = subprocess.run([compiler, "--version"], capture_output=True, text=True,
                                      check=False).stdout.splitlines()[:1]
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"], capture_output=True,
                        text=True, check=False).stdout or "?"
    return (f"machine: {cpuinfo_field('model name')} (family {cpuinfo_field('cpu family')}, "
            f"model {cpuinfo_field('model')}), {os.cpu_count()} cores, Linux {os.uname().release}, "
            f"{compiler_version[0] if compiler_version else compiler}, Qt {qt}")


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


# ------------------------------------------------------------------------------------------------
# The model and the simulator.


def measure_step(table):
    """The model's step against the same x87 arithmetic in a bare loop: CPU time per step."""
    note("bench_model")
    entries = run_benchmark("bench_model", "bench_model", MEDIANS_OF_10)
    step_ns = field(entries, "BM_NeuronStep_median", "cpu_time", "bench_model")
    bare_ns = field(entries, "BM_BareX87Step_median", "cpu_time", "bench_model")
    ratio = step_ns / bare_ns
    table.at_most(THREAD_CPU, "the model's step (NeuronStep)", f"{fmt(step_ns)} ns",
                  f"{fmt(bare_ns)} ns (bare x87 loop)", ratio, 1.1, ratio_text(ratio), "<= 1.1x")


def measure_arithmetic(table):
    """The step in software (SoftExtended) and on MPFR against the step on the x87 unit."""
    note("bench_arithmetic")
    entries = run_benchmark("bench_arithmetic", "bench_arithmetic", MEDIANS_OF_10)
    x87_ns = field(entries, "BM_StepX87_median", "cpu_time", "bench_arithmetic")
    soft_ns = field(entries, "BM_StepSoft_median", "cpu_time", "bench_arithmetic")
    ratio = soft_ns / x87_ns
    table.at_most(THREAD_CPU, "step in software (SoftExtended)", f"{fmt(soft_ns)} ns",
                  f"{fmt(x87_ns)} ns (x87)", ratio, 3, ratio_text(ratio), "<= 3x")
    if "BM_StepMpfr_median" in entries:
        mpfr_ns = field(entries, "BM_StepMpfr_median", "cpu_time", "bench_arithmetic")
        table.add(THREAD_CPU, "step on MPFR (not used)", f"{fmt(mpfr_ns)} ns",
                  f"{fmt(x87_ns)} ns (x87)", ratio_text(mpfr_ns / x87_ns))
    else:
        table.add(THREAD_CPU, "step on MPFR (not used)", "not built (no MPFR headers)", "-", "-")


def resets_in(path):
    """The "resets:" and "reset_steps:" lines of a summary, or None without them."""
    lines = [line for line in Path(path).read_text().splitlines()
             if line.startswith(("resets: ", "reset_steps:"))]
    return "\n".join(lines) if len(lines) == 2 else None


def measure_simulator(table):
    """rsneuron-sim --summary against bare_loop: 7 alternating runs each, median wall time.

    Returns the median CPU times (simulator, bare loop) for the note under the table."""
    note("rsneuron-sim --summary against bare_loop")
    times = {"sim": [], "bare": []}
    commands = {
        "sim": [str(SIM), "--summary", "--steps", str(SIM_STEPS), "--current", str(SIM_CURRENT)],
        "bare": [str(BENCH / "bare_loop"), str(SIM_STEPS), str(SIM_CURRENT)],
    }
    for _ in range(7):
        for which, command in commands.items():
            times[which].append(timed_run(command, RESULTS / f"{which}.out"))
    for which, samples in times.items():
        (RESULTS / f"{which}.times").write_text(
            "".join(f"{wall:.3f} {user:.3f} {system:.3f}\n" for wall, user, system in samples))
    sim_resets = resets_in(RESULTS / "sim.out")
    bare_resets = resets_in(RESULTS / "bare.out")
    if sim_resets is None or sim_resets != bare_resets:
        raise MeasurementFailed("rsneuron-sim and bare_loop print different resets (or none): "
                                "not the same computation")
    sim_s = statistics.median(wall for wall, _, _ in times["sim"])
    bare_s = statistics.median(wall for wall, _, _ in times["bare"])
    ratio = sim_s / bare_s
    table.at_most(PROCESS_WALL, "rsneuron-sim --summary, 1e7 steps", f"{fmt(sim_s)} s",
                  f"{fmt(bare_s)} s (bare_loop)", ratio, 1.0, ratio_text(ratio), "<= 1.0x")
    return (statistics.median(user + system for _, user, system in times["sim"]),
            statistics.median(user + system for _, user, system in times["bare"]))


def measure_fi_sweep(table):
    """The fast f-I sweep against the plain loop: wall time, medians of 10 interleaved runs."""
    note("bench_fi_sweep")
    entries = run_benchmark("bench_fi_sweep", "bench_fi_sweep",
                            ["--benchmark_filter=BM_FiSweepPlain|BM_FiSweepFast/0", *MEDIANS_OF_10])
    fast_ms = field(entries, "BM_FiSweepFast/0/real_time_median", "real_time", "bench_fi_sweep")
    plain_ms = field(entries, "BM_FiSweepPlain/real_time_median", "real_time", "bench_fi_sweep")
    ratio = fast_ms / plain_ms
    table.at_most(SWEEP_WALL, "f-I sweep, 1001 x 3000 steps", f"{fmt(fast_ms)} ms",
                  f"{fmt(plain_ms)} ms (plain loop)", ratio, 0.333, ratio_text(ratio), "<= 0.333x")


# The presets in the order of bench_recompute's argument, with their recompute goal (ms): the
# presets of 1 ms steps within a frame of 30 Hz, the fast-spiking one (four steps per sample)
# within 100 ms.
RECOMPUTE_PRESETS = [("rs", 33), ("ib", 33), ("ch", 33), ("lts", 33), ("fs", 100), ("tc", 33),
                     ("rtn", 33)]


def measure_recompute(table):
    """The f-I sweep and the bifurcation diagram after a change of the neuron, for every preset,
    against today's regular-spiking sweep: wall time, medians of 10 interleaved runs."""
    note("bench_recompute")
    baseline = run_benchmark("bench_fi_sweep", "bench_fi_sweep_baseline",
                             ["--benchmark_filter=BM_FiSweepFast/0", *MEDIANS_OF_10])
    base_ms = field(baseline, "BM_FiSweepFast/0/real_time_median", "real_time", "bench_fi_sweep")
    entries = run_benchmark("bench_recompute", "bench_recompute", MEDIANS_OF_10)
    for index, (key, goal_ms) in enumerate(RECOMPUTE_PRESETS):
        for name, what in (("BM_RecomputeFiSweep", "f-I sweep"),
                           ("BM_RecomputeBifurcation", "bifurcation")):
            ms = field(entries, f"{name}/{index}/real_time_median", "real_time", "bench_recompute")
            table.at_most(SWEEP_WALL, f"{key}: {what} after a change", f"{fmt(ms)} ms",
                          f"{fmt(base_ms)} ms (rs sweep today)", ms, goal_ms,
                          ratio_text(ms / base_ms), f"<= {goal_ms} ms")


# ------------------------------------------------------------------------------------------------
# The tick.


def measure_tick(table):
    """One tick with the repaint of the whole chart as a share of the 10 ms tick period."""
    note("bench_tick")
    entries = run_benchmark("bench_tick", "bench_tick",
                            ["--benchmark_filter=BM_TickWithRepaint", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"], env=offscreen_env())
    for mode, name in ((0, "scrolling"), (1, "fixed X")):
        share = field(entries, f"BM_TickWithRepaint/fixedX:{mode}_median", "pct_of_10ms_tick",
                      "bench_tick")
        table.at_most(THREAD_CPU, f"tick + repaint, {name}", f"{fmt(share * 100)} us",
                      "10 ms (tick period)", share, 2, f"{fmt(share)} %", "<= 2 %")


def measure_tick_growth(table, paint_every_tick):
    """The tick after 1,000,000 ticks against after 1,000, both modes, with and without repaint."""
    note("bench_tick_growth")
    growth_path = RESULTS / "growth.txt"
    log_path = RESULTS / "growth.log"
    args = [str(BENCH / "bench_tick_growth")] + (["--paint-every-tick"] if paint_every_tick else [])
    with open(growth_path, "wb") as out, open(log_path, "wb") as log:
        done = subprocess.run(args, stdout=out, stderr=log, env=offscreen_env(), check=False)
    if done.returncode != 0:
        raise MeasurementFailed(f"bench_tick_growth failed: {tail(log_path)}")
    cases = {}
    for line in growth_path.read_text().splitlines():
        # growth MODE KIND early_ns E late_ns L ratio R
        words = line.split()
        if len(words) == 9 and words[0] == "growth":
            cases[(words[1], words[2])] = (float(words[4]), float(words[6]), float(words[8]))
    for mode in ("scrolling", "fixed"):
        for kind, what in (("tick", "tick"), ("repaint", "tick + repaint")):
            if (mode, kind) not in cases:
                raise MeasurementFailed(f"no '{mode} {kind}' line in bench_tick_growth's output")
            early, late, ratio = cases[(mode, kind)]
            table.at_most(THREAD_CPU, f"{what}, {mode}, after 1e6", f"{fmt(late / 1000)} us",
                          f"{fmt(early / 1000)} us (after 1e3)", ratio, 1.10, ratio_text(ratio),
                          "<= 1.10x")


# ------------------------------------------------------------------------------------------------
# The window under a real X server (Xvfb) and window manager (openbox), against a bare Qt widget
# window of the same size.


def cpu_ticks(pid):
    """User + system time of all its threads, in clock ticks."""
    stat = Path(f"/proc/{pid}/stat").read_text()
    fields = stat[stat.rindex(")") + 2:].split()  # from the state on: utime and stime at 11, 12
    return int(fields[11]) + int(fields[12])


def task_files(pid, name):
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            yield (task / name).read_text()
        except OSError:  # the thread ended meanwhile
            continue


def wakeups(pid):
    """Voluntary context switches of all its threads."""
    total = 0
    for status in task_files(pid, "status"):
        for line in status.splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


def cpu_ns(pid):
    """Time on a processor of all its threads, in nanoseconds (finer than clock ticks)."""
    return sum(int(schedstat.split()[0]) for schedstat in task_files(pid, "schedstat"))


def hwm_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise MeasurementFailed(f"no VmHWM for process {pid}")


def poll(seconds, check):
    deadline = time.monotonic() + seconds
    while not check():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


class Desktop:
    """Xvfb and openbox, and the windows started on them."""

    def __init__(self, processes):
        self.processes = processes
        self.folder = RESULTS / "desktop"
        (self.folder / "runtime").mkdir(mode=0o700, parents=True)
        self.folder.chmod(0o700)
        for tool in ("Xvfb", "openbox", "wmctrl", "xdotool"):
            if shutil.which(tool) is None:
                raise MeasurementFailed(
                    f"'{tool}' is not installed (bash tools/setup.sh test installs it)")
        # Xvfb writes the display's number, then a newline, into the file: a complete line means
        # it is ready. (A pipe closed after the number alone would fail the newline's write.)
        display_path = self.folder / "display"
        with open(display_path, "wb") as display_file:
            self.processes.start(
                ["Xvfb", "-displayfd", str(display_file.fileno()), "-screen", "0",
                 "1920x1080x24", "-nolisten", "tcp", "-noreset"],
                self.folder / "xvfb.log", pass_fds=(display_file.fileno(),))
        if not poll(10, lambda: display_path.read_text().endswith("\n")):
            raise MeasurementFailed(f"Xvfb reported no display within 10 s: {tail(display_path)}")
        display = display_path.read_text().strip()
        self.env = {key: value for key, value in os.environ.items() if key != "QT_QPA_PLATFORM"}
        self.env["DISPLAY"] = f":{display}"
        self.env["XDG_RUNTIME_DIR"] = str(self.folder / "runtime")
        # Settings of their own, not the user's (a remembered span would change every figure).
        self.config = self.folder / "config"
        self.env["XDG_CONFIG_HOME"] = str(self.config)
        self.processes.start(["openbox", "--sm-disable"], self.folder / "openbox.log",
                             env=self.env)

        def window_manager_answers():
            return subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True,
                                  check=False).returncode == 0

        if not poll(10, window_manager_answers):
            raise MeasurementFailed("openbox did not answer within 10 s")

    def start_window(self, executable, title, log_name, *args):
        """Starts a window program and waits for its window; returns (process, window id)."""
        log_path = self.folder / log_name
        process = self.processes.start([str(executable), *args], log_path, env=self.env)
        try:
            found = subprocess.run(
                ["xdotool", "search", "--sync", "--onlyvisible", "--name", title], env=self.env,
                capture_output=True, text=True, timeout=WINDOW_WAIT_S, check=False).stdout.split()
        except subprocess.TimeoutExpired:
            found = []
        if not found:
            raise MeasurementFailed(f"no window named '{title}' within {WINDOW_WAIT_S} s: "
                                    f"{tail(log_path)}")
        return process, found[0]

    def click_start(self, window):
        self.click(window, START_BUTTON)

    def click(self, window, point):
        subprocess.run(["xdotool", "mousemove", "--window", window, "--sync", str(point[0]),
                        str(point[1]), "click", "1"], env=self.env, check=True)

    def keys(self, window, *keys):
        """Presses KEYS one after the other, each given time to take effect."""
        for key in keys:
            subprocess.run(["xdotool", "key", "--window", window, key], env=self.env, check=True)
            time.sleep(0.3)

    def remember_span(self, span_ms):
        """What the program reads at start as the chart's span last chosen (None: none)."""
        settings = self.config / "rsneuron" / "rsneuron.conf"
        if span_ms is None:
            settings.unlink(missing_ok=True)
            return
        settings.parent.mkdir(parents=True, exist_ok=True)
        settings.write_text(f"[chart]\nspanMs={span_ms}\n")


def measure_first_frame(table, desktop):
    """Process start to the first painted frame: 10 alternating runs each, median wall time."""
    note("start to first frame")
    env = {**desktop.env, "RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT": "1"}
    times = {"app": [], "bare": []}
    log_path = desktop.folder / "first_paint.log"
    for _ in range(10):
        for which, executable in (("app", APP), ("bare", BENCH / "bare_window")):
            with open(log_path, "wb") as log:
                start = time.perf_counter()
                process = subprocess.Popen([str(executable)], stdout=log,
                                           stderr=subprocess.STDOUT, env=env)
                # A blocking wait, ended by a watchdog after 20 s: a wait with a timeout polls
                # at growing intervals (0.5, 1, 2 ... 50 ms) and would round the time up to them.
                watchdog = threading.Timer(20, process.kill)
                watchdog.start()
                returncode = process.wait()
                elapsed = time.perf_counter() - start
                watchdog.cancel()
                failed = returncode != 0
            if failed:
                raise MeasurementFailed(
                    f"{executable} did not quit after its first paint: {tail(log_path)}")
            times[which].append(elapsed)
    for which, samples in times.items():
        (RESULTS / f"first_paint_{which}.times").write_text(
            "".join(f"{seconds:.6f}\n" for seconds in samples))
    app_first = statistics.median(times["app"])
    bare_first = statistics.median(times["bare"])
    ratio = app_first / bare_first
    table.at_most(PROCESS_WALL, "start to first frame", f"{fmt(app_first * 1000)} ms",
                  f"{fmt(bare_first * 1000)} ms (bare window)", ratio, 1.3, ratio_text(ratio),
                  "<= 1.3x")


def measure_window(table, desktop, processes):
    """The program idle for 5 s before Start, then 10 s of ticking beside the bare window that
    repaints an area of the chart's size and place every 10 ms with a white fill and an 80-point
    line (what Qt and the X server cost for a plain chart's repaint on this machine at that
    moment); four more such pairs for the CPU ratio alone (single pairs range over +-20 % on a
    shared machine, the median of five holds still); then the bare window without that repaint
    for as long, for its peak memory."""
    note("the window idle for 5 s, then running for 10 s")
    clock_ticks = os.sysconf("SC_CLK_TCK")
    app, app_window = desktop.start_window(APP, APP_TITLE, "app.log")
    time.sleep(2)  # let the start-up's own events settle
    idle_cpu0, idle_wake0, idle_t0 = cpu_ticks(app.pid), wakeups(app.pid), time.perf_counter()
    time.sleep(5)
    idle_cpu1, idle_wake1, idle_t1 = cpu_ticks(app.pid), wakeups(app.pid), time.perf_counter()

    repaint, _ = desktop.start_window(BENCH / "bare_window", BARE_TITLE, "bare_repaint.log",
                                      "--repaint-every-10ms")
    time.sleep(1)
    desktop.click_start(app_window)
    repaint_cpu0, repaint_ns0 = cpu_ticks(repaint.pid), cpu_ns(repaint.pid)
    run_ns0, run_cpu0, run_wake0 = cpu_ns(app.pid), cpu_ticks(app.pid), wakeups(app.pid)
    run_t0 = time.perf_counter()
    time.sleep(10)
    run_cpu1, repaint_cpu1 = cpu_ticks(app.pid), cpu_ticks(repaint.pid)
    run_ns1, repaint_ns1 = cpu_ns(app.pid), cpu_ns(repaint.pid)
    run_wake1 = wakeups(app.pid)
    run_t1 = time.perf_counter()
    app_hwm = hwm_kib(app.pid)
    processes.stop(app)
    processes.stop(repaint)
    run_wakeups = run_wake1 - run_wake0
    if run_wakeups < 500:
        raise MeasurementFailed(
            f"only {run_wakeups} wakeups in 10 s after the click on Start: the simulation did "
            "not run")

    pairs = [(run_ns0, run_ns1, repaint_ns0, repaint_ns1)]
    for _ in range(4):
        pair_app, pair_window = desktop.start_window(APP, APP_TITLE, "app.log")
        pair_bare, _ = desktop.start_window(BENCH / "bare_window", BARE_TITLE,
                                            "bare_repaint.log", "--repaint-every-10ms")
        time.sleep(1)
        desktop.click_start(pair_window)
        time.sleep(1)
        a0, b0 = cpu_ns(pair_app.pid), cpu_ns(pair_bare.pid)
        time.sleep(10)
        a1, b1 = cpu_ns(pair_app.pid), cpu_ns(pair_bare.pid)
        processes.stop(pair_app)
        processes.stop(pair_bare)
        pairs.append((a0, a1, b0, b1))
    cpu_ratios = [(a1 - a0) / (b1 - b0) for a0, a1, b0, b1 in pairs]
    (RESULTS / "cpu_ns.txt").write_text("".join(" ".join(map(str, p)) + "\n" for p in pairs))
    (RESULTS / "cpu_ratio.txt").write_text("".join(f"{r:.6g}\n" for r in cpu_ratios))

    add_peak_memory(table, desktop, processes, app_hwm, 17)

    run_wall = run_t1 - run_t0
    run_cpu_s = (run_cpu1 - run_cpu0) / clock_ticks
    share = 100 * run_cpu_s / run_wall
    repaint_share = 100 * (repaint_cpu1 - repaint_cpu0) / clock_ticks / run_wall
    cpu_ratio = statistics.median(cpu_ratios)
    table.at_most(PROCESS_CPU, "CPU while running, against bare",
                  f"{fmt((run_ns1 - run_ns0) / 1e9)} s CPU in {fmt(run_wall)} s",
                  f"{fmt((repaint_ns1 - repaint_ns0) / 1e9)} s (bare window, fill + 80-point "
                  "line every 10 ms)", cpu_ratio, 1.2,
                  f"{ratio_text(cpu_ratio)} (median of "
                  f"{', '.join(f'{r:.3f}' for r in cpu_ratios)})", "<= 1.2x")
    table.at_most(PROCESS_CPU, "CPU while running", f"{fmt(run_cpu_s)} s CPU in {fmt(run_wall)} s",
                  f"{fmt(repaint_share)} % (bare window, fill + line every 10 ms)", share, 3,
                  f"{fmt(share)} % of a core", "<= 3 %")

    measure_window_frame(table)
    measure_wide_span_window(table, desktop, processes)

    idle_cpu_ms = 1000 * (idle_cpu1 - idle_cpu0) / clock_ticks
    idle_wakeups = idle_wake1 - idle_wake0
    table.add(PROCESS_CPU, "idle before Start",
              f"{fmt(idle_cpu_ms)} ms CPU, {idle_wakeups} wakeups",
              f"{fmt(idle_t1 - idle_t0)} s wall", "-", "~0 CPU, <= 5 wakeups",
              verdict(idle_cpu_ms <= 10 and idle_wakeups <= 5))


def measure_peak_memory(table, desktop, processes):
    """The peak memory alone, as measure_window takes it: the window idle for 8 s, then running
    for 10 s; the bare window for as long."""
    note("the window idle for 8 s, then running for 10 s, for its peak memory")
    app, app_window = desktop.start_window(APP, APP_TITLE, "app.log")
    time.sleep(8)
    desktop.click_start(app_window)
    wake0 = wakeups(app.pid)
    time.sleep(10)
    if wakeups(app.pid) - wake0 < 500:
        raise MeasurementFailed("the simulation did not run after the click on Start")
    app_hwm = hwm_kib(app.pid)
    processes.stop(app)
    add_peak_memory(table, desktop, processes, app_hwm, 18)


def add_peak_memory(table, desktop, processes, app_hwm, seconds):
    """Figure 27: the window's peak memory, app_hwm KiB, against the bare window's after
    `seconds` s of running."""
    bare, _ = desktop.start_window(BENCH / "bare_window", BARE_TITLE, "bare.log")
    time.sleep(seconds)
    bare_hwm = hwm_kib(bare.pid)
    processes.stop(bare)
    ratio = app_hwm / bare_hwm
    table.at_most(MEMORY, "peak memory (VmHWM), 10 s running", f"{fmt(app_hwm / 1024)} MiB",
                  f"{fmt(bare_hwm / 1024)} MiB (bare window)", ratio, 1.3, ratio_text(ratio),
                  "<= 1.3x")


def measure_wide_span_window(table, desktop, processes):
    """The window at ten times the pace (ten steps a tick) with the chart's span at 1 s, firing
    at 70 pA, against the bare window repainting every 10 ms beside it: CPU time over 10 s, five
    pairs, the median ratio. The span is the one the program remembers; the pace is chosen from
    the chart's menu (Shift+F10, Speed, its last entry) and the current with End on the slider."""
    note("the window at x10 with a 1 s span, five times beside the bare window")
    desktop.remember_span(1000)
    pairs = []
    try:
        for _ in range(5):
            app, window = desktop.start_window(APP, APP_TITLE, "app_wide.log")
            bare, _ = desktop.start_window(BENCH / "bare_window", BARE_TITLE,
                                           "bare_repaint_wide.log", "--repaint-every-10ms")
            time.sleep(1)
            subprocess.run(["xdotool", "windowactivate", "--sync", window], env=desktop.env,
                           check=True)
            desktop.keys(window, "shift+F10", "d", "Up", "Return")
            desktop.click(window, SLIDER_TRACK)
            desktop.keys(window, "End")
            desktop.click_start(window)
            time.sleep(1)
            a0, b0, wake0 = cpu_ns(app.pid), cpu_ns(bare.pid), wakeups(app.pid)
            time.sleep(10)
            a1, b1, wake1 = cpu_ns(app.pid), cpu_ns(bare.pid), wakeups(app.pid)
            processes.stop(app)
            processes.stop(bare)
            if wake1 - wake0 < 500:
                raise MeasurementFailed(f"only {wake1 - wake0} wakeups in 10 s at x10: the "
                                        "simulation did not run")
            pairs.append((a0, a1, b0, b1))
    finally:
        desktop.remember_span(None)
    ratios = [(a1 - a0) / (b1 - b0) for a0, a1, b0, b1 in pairs]
    (RESULTS / "cpu_ns_wide.txt").write_text("".join(" ".join(map(str, p)) + "\n" for p in pairs))
    ratio = statistics.median(ratios)
    a0, a1, b0, b1 = pairs[ratios.index(ratio)]
    table.at_most(PROCESS_CPU, "CPU at x10 with a 1 s span, against bare",
                  f"{fmt((a1 - a0) / 1e9)} s CPU in 10 s",
                  f"{fmt((b1 - b0) / 1e9)} s (bare window, fill + 80-point line every 10 ms)",
                  ratio, 1.5, f"{ratio_text(ratio)} (median of "
                  f"{', '.join(f'{r:.3f}' for r in ratios)})", "<= 1.5x")


def measure_window_frame(table):
    """The same frame offscreen, without a display: the tick, the repaint and the flush it asks
    for, against the bare window's repaint. Steadier than the share of a core (no X server to
    share the machine with), it shows the window's own part of that share."""
    note("bench_window_frame")
    entries = run_benchmark("bench_window_frame", "bench_window_frame",
                            ["--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"], env=offscreen_env())
    frame_ns = field(entries, "BM_WindowFrame/pA:10_median", "cpu_time", "bench_window_frame")
    bare_ns = field(entries, "BM_BareFrame_median", "cpu_time", "bench_window_frame")
    table.add(THREAD_CPU, "frame offscreen (tick, repaint, flush)", f"{fmt(frame_ns / 1000)} us",
              f"{fmt(bare_ns / 1000)} us (bare window's repaint)", ratio_text(frame_ns / bare_ns))
    # The chart's wide spans at ten steps of the run a frame (10 times the speed): 1 s against
    # the bare window repainting at the same rate, 5 s against the 10 ms of a frame at 100 a
    # second.
    span_1s_ns = field(entries, "BM_WindowFrameSpan/ms:1000/samples:10_median", "cpu_time",
                       "bench_window_frame")
    span_5s_ns = field(entries, "BM_WindowFrameSpan/ms:5000/samples:10_median", "cpu_time",
                       "bench_window_frame")
    # The goal of the 1 s span is the whole window's (measure_wide_span_window): this is its own
    # part, without Qt's and the X server's share of a frame.
    table.add(THREAD_CPU, "frame offscreen, 1 s span, 10 steps a frame",
              f"{fmt(span_1s_ns / 1000)} us", f"{fmt(bare_ns / 1000)} us (bare window's repaint)",
              ratio_text(span_1s_ns / bare_ns))
    share = span_5s_ns / 10e6
    table.at_most(THREAD_CPU, "frame offscreen, 5 s span, 10 steps a frame",
                  f"{fmt(span_5s_ns / 1000)} us", "10 ms (100 frames a second)", share, 1,
                  f"{fmt(share * 100)} %", "<= 100 %")


# ------------------------------------------------------------------------------------------------


def build(targets):
    subprocess.run(["bash", "tools/setup.sh", "test"], check=True)
    # Ninja unless the caller chose another generator; a build folder keeps the one it has.
    os.environ.setdefault("CMAKE_GENERATOR", "Ninja")
    subprocess.run(["cmake", "-S", ".", "-B", str(BUILD), "-DCMAKE_BUILD_TYPE=Release",
                    "-DRSNEURON_BENCHMARKS=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "--parallel",
                    os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1)),
                    "--target", *targets], check=True, stdout=subprocess.DEVNULL)


def measure_all(table, processes, paint_every_tick):
    measure_step(table)
    measure_arithmetic(table)
    cpu_times = measure_simulator(table)
    measure_fi_sweep(table)
    measure_recompute(table)
    measure_tick(table)
    measure_tick_growth(table, paint_every_tick)
    desktop = Desktop(processes)
    measure_first_frame(table, desktop)
    measure_window(table, desktop, processes)
    return cpu_times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--paint-every-tick", action="store_true",
                        help="the tick-growth figures' late run paints every one of its million "
                             "ticks (minutes) rather than only its last 20,000")
    parser.add_argument("--start-and-memory", action="store_true",
                        help="only the start to the first frame and the peak memory")
    options = parser.parse_args()
    os.chdir(ROOT)
    # A termination ends the run like an error, so that the processes below are stopped.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(1))

    try:
        build(["rsneuron", "bare_window"] if options.start_and_memory else TARGETS)
    except subprocess.CalledProcessError as error:
        note(f"setting up or building failed: {error}")
        return 1
    shutil.rmtree(RESULTS, ignore_errors=True)
    RESULTS.mkdir(parents=True)
    machine = machine_line()
    load_start = load_average()
    note(machine)
    note(f"load average at the start: {load_start}")

    table = Table()
    processes = Processes()
    try:
        if options.start_and_memory:
            desktop = Desktop(processes)
            measure_first_frame(table, desktop)
            measure_peak_memory(table, desktop, processes)
        else:
            sim_cpu, bare_cpu = measure_all(table, processes, options.paint_every_tick)
    except (MeasurementFailed, OSError) as error:  # OSError: a process gone from /proc
        note(str(error))
        return 1
    finally:
        processes.stop_all()

    report = "\n".join([
        machine,
        f"load average: {load_start} at the start, {load_average()} at the end",
        "",
        table.render(),
        "",
        table.legend(),
    ] + ([] if options.start_and_memory else [
        f"The simulator against bare_loop by CPU time: {fmt(sim_cpu)} s against {fmt(bare_cpu)} s, "
        f"{fmt(sim_cpu / bare_cpu)}x.",
    ]))
    print(report)
    (RESULTS / "table.txt").write_text(report + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

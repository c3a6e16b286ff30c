#!/usr/bin/env bash
# End-to-end accessibility test: the program as a screen reader meets it. A real X server (Xvfb)
# and window manager (openbox), a D-Bus session of its own with the accessibility bus
# (at-spi-bus-launcher), the installed program with Qt's AT-SPI bridge on
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), and tests/e2e/a11y.py reading and driving the tree
# through pyatspi. Screenshots are kept as BUILD_DIR/e2e-a11y-shots/NN-step-name.png.
#
#   tests/e2e/run_a11y.sh BUILD_DIR CHART_MENU_KEYS_TESTS
#
# CHART_MENU_KEYS_TESTS is the Qt test that opens the chart's menu with real X keys; it runs on
# the same X server once the program has ended.
set -uo pipefail

if [[ $# -ne 2 || ! -d "$1" ]]; then
    echo "usage: $0 BUILD_DIR CHART_MENU_KEYS_TESTS" >&2
    exit 2
fi
# A session bus of its own, so that the accessibility bus and everything on it end with the test.
if [[ -z ${RSN_A11Y_SESSION-} ]]; then
    command -v dbus-run-session >/dev/null ||
        { echo "FAIL [setup]: dbus-run-session is not installed (bash tools/setup.sh test)" >&2; exit 1; }
    RSN_A11Y_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

build=$(cd "$1" && pwd)
menu_keys_tests=$2
shots="$build/e2e-a11y-shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-a11y.XXXXXX")
rm -rf "$shots"
mkdir -p "$shots"
suite_start=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

python=/usr/bin/python3 # Debian's, where python3-pyatspi lives
a11y_script="$(dirname "${BASH_SOURCE[0]}")/a11y.py"
bus_launcher=/usr/libexec/at-spi-bus-launcher
"$python" -c "import pyatspi" 2>/dev/null || fail "pyatspi is missing (bash tools/setup.sh test)"
[[ -x $bus_launcher ]] || fail "$bus_launcher is missing (bash tools/setup.sh test)"

# a11y COMMAND...: runs a11y.py; its key=value lines go to $work/a11y.out and are echoed.
a11y() {
    timeout 60 "$python" "$a11y_script" "$@" >"$work/a11y.out" 2>"$work/a11y.err" ||
        fail "a11y.py $*: $(tail -n 3 "$work/a11y.err")"
    sed 's/^/     /' "$work/a11y.out"
}
# field NAME: the value of a key=value line of the last a11y call.
field() { sed -n "s/^$1=//p" "$work/a11y.out" | head -n 1; }

# The top 30 rows of the slider: the value box and the unit (the knob's focus colour is below).
value_box_hash() { region_hash "${slider[0]}" "${slider[1]}" "${slider[2]}" 30; }
# Pixels of the knob's colour without the focus, left of the track, around slider row ROW.
knob_at_row() {
    pixels_like '#008000' 0 "$((slider[0] + 42))" "$((slider[1] + $1 - 4))" 7 9 | wc -l
}

newest_red_at_63() {
    analyse && ((red_n > 0)) && near "$red_new_row" "$(row_of 63)" "$tolerance"
}

begin bus "the accessibility bus in a D-Bus session of its own"
# Its socket in a runtime folder of this run's own: without one the launcher puts it in
# ~/.cache/at-spi/bus, where a second run at the same time (another build's suite) replaces it.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$bus_launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=("$!")
poll 10 eval 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>&1' || fail "no org.a11y.Bus within 10 s: $(tail -n 3 "$work/bus.log")"
ok "org.a11y.Bus answers"

begin desktop "a 1920x1080 screen with a window manager"
start_desktop 1920 1080
find_executable

begin launch "start the program with Qt's AT-SPI bridge on"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
launch
poll 5 settled || fail "the window still moves 5 s after it was shown"
placed_at="$client_x,$client_y"
ok "window $win of process $app_pid"

begin tree "each control by role and name; the slider's range, step and value"
a11y tree
[[ $(field text) == "10.0 pA" ]] || fail "the slider's text is '$(field text)', expected '10.0 pA'"
near "$(field value)" 10.01 0.005 || fail "the slider's value is $(field value), expected 10.01"
near "$(field minimum)" 0 0.00001 || fail "the slider's minimum is $(field minimum), expected 1e-6"
[[ $(field maximum) == 70.0 ]] || fail "the slider's maximum is $(field maximum), expected 70"
near "$(field step)" 0.07 0.0000001 || fail "the slider's step is $(field step), expected 0.07"
[[ $(field children) == 0 ]] || fail "the slider has $(field children) children: the value box must be part of it"
[[ $(field chart) == "Input current 10.0 pA, membrane potential -60.0 mV, not running." ]] ||
    fail "the chart's description is '$(field chart)'"
ok "six controls found; slider 10.0 pA in 0..70 by 0.07; the chart describes the neuron"
shot startup
before_hash=$(value_box_hash)

begin set-63 "set 63 pA through the slider's value interface"
a11y set-value 63
set_value=$(field value)
near "$set_value" 63 0.0001 || fail "the slider's value is $set_value after setting 63"
[[ $(field text) == "63.0 pA" ]] || fail "the slider's text is '$(field text)', expected '63.0 pA'"
(($(field events) >= 1)) || fail "no value-change event reached the bus"
shot value-63
set_hash=$(value_box_hash)
[[ $set_hash != "$before_hash" ]] || fail "the value box did not change on the screen ($shot_file)"
# Position 900 of 0..1000 puts the knob's centre on slider row 240 - 180 = 60.
(($(knob_at_row 60) >= 30)) || fail "no knob at the row of 63 pA ($shot_file)"
ok "value $set_value, text 63.0 pA, $(field events) value event(s); the knob at the row of 63 pA"

begin keys-same "the keys to position 900 give the same value and the same value box"
give_slider_focus slider-focus
a11y keys Home End Next Next Next Next Next Next Next Next Next Next
[[ $(field value) == "$set_value" ]] || fail "the keys give $(field value), the value interface gave $set_value"
(($(field events) == 12)) || fail "$(field events) value events for 12 changes"
shot keys-900
[[ $(value_box_hash) == "$set_hash" ]] ||
    fail "the value box after the keys differs from the one after setting 63 ($shot_file)"
ok "the same value and value box; one value event per change"

begin start "press Start through its action interface; the chart's description follows the run"
a11y press-and-watch Start 5
grep -q '^description=.*Input current 63.0 pA, .*, resting\.$' "$work/a11y.out" ||
    fail "the chart's description never said 'resting' at 63.0 pA"
grep -q '^description=.*, firing at [0-9.]* Hz\.$' "$work/a11y.out" ||
    fail "the chart's description never said 'firing at … Hz'"
first_resting=$(grep -n 'resting\.$' "$work/a11y.out" | head -n 1 | cut -d: -f1)
first_firing=$(grep -n 'firing' "$work/a11y.out" | head -n 1 | cut -d: -f1)
((first_resting < first_firing)) || fail "the description said firing before resting"
events=$(field description_events)
((events <= 5 * 4 + 2)) || fail "$events description events in 5 s: more than a few a second"
ok "resting, then firing; $events description events in 5 s"
reuse=0 shot running-63
poll 5 eval 'reuse=1 shot running-63; newest_red_at_63' ||
    fail "the newest red segment is at row $red_new_row, expected $(row_of 63) (63 pA) ($shot_file)"
ok "the red line at row $red_new_row, the row of 63 pA"

begin end "Stop and Exit through their action interfaces"
"$python" - <<'PY' || fail "Stop or Exit could not be pressed"
import pyatspi, time
app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "rsneuron")
for name in ("Stop", "Exit"):
    button = pyatspi.findDescendant(app, lambda n: n.getRoleName() == "push button" and n.name == name)
    action = button.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
    time.sleep(0.5)
PY
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program's exit code is '$exit_code', expected 0"
ok "exit code 0"

begin menu-keys "the chart's menu from the Menu key and Shift+F10 (real X keys)"
(
    unset QT_QPA_PLATFORM
    [[ -n ${ASAN_OPTIONS+set} ]] && export ASAN_OPTIONS="$app_asan_options" # as for the program
    cd "$work" && XDG_RUNTIME_DIR="$work/runtime" timeout 60 "$menu_keys_tests"
) \
    >"$work/menu.log" 2>&1 || { cat "$work/menu.log" >&2; fail "chart_menu_keys_tests failed"; }
ok "$(grep '^Totals' "$work/menu.log")"

echo "all accessibility checks passed in $((SECONDS - suite_start)) s"

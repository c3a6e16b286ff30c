#!/usr/bin/env bash
# End-to-end test of a protocol built by hand, with the keyboard alone: the real program under
# Xvfb and openbox, driven by xdotool's keys (no pointer at all), read off screenshots with
# ImageMagick. Screenshots stay in BUILD_DIR/e2e-protocol-shots/.
#
#   tests/e2e/run_e2e_protocol.sh BUILD_DIR
#
# Chooses the thalamocortical neuron in the Neuron window (Ctrl+N), puts the slider at 0 pA,
# widens the chart to 1 s and sets the speed to ×10 from the chart's menu (Shift+F10). A run
# without a protocol rests: no spike. Then it builds a pre-pulse in the Protocol window (Ctrl+T:
# a pulse from 100 ms for 120 ms of -1200 pA, typed into its fields), slows the pace to ×1 there
# (so that the Pause key can hold the run within the chart's 1 s), applies the protocol from the
# next Start and runs again: no spike before the release at 220 ms, a burst of spikes above 0 mV
# soon after it, rest again by 470 ms. The run so far, saved with Ctrl+S, holds the typed pulse and
# ends at the chart's newest point. One line per check; "FAIL [step]: ..." and exit 1 on the
# first that does not hold.
#
# Expected, from a double-precision computation of the thalamocortical preset (C 200 pF,
# k 1.6 nS/mV, vr -60 mV, vt -50 mV, a 0.01/ms, b 15 nS below -65 mV and 0 above, cut-off
# 35 + 0.1 u, reset -60 - 0.1 u, d 10 pA; 1 ms Euler steps): at 0 pA it rests at -60 mV; held at
# -1200 pA from 100 to 220 ms it sinks to about -80 mV, and released it fires five spikes near
# 254, 264, 277, 294 and 321 ms, each cut off between 18 and 30 mV, then rests.
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shots="$build/e2e-protocol-shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-e2e-protocol.XXXXXX")
rm -rf "$shots"
mkdir -p "$shots"
suite_start=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The file dialog's last folder goes to a home of this run's own.
export HOME="$work/home"
mkdir -p "$HOME"

# The chart over a span of 1 s, while the run is shorter: its X axis runs from 0 to 1000 ms and
# the sample of step n (the state at n ms) lies at X = n.
readonly span_ms=1000
column_of_ms() { column_at "($1) / $span_ms"; }
ms_of_column() { calc "$span_ms * (($1) - $area_x) / ($area_w - 1)"; }
# The protocol typed: a pulse from 100 ms for 120 ms of -1200 pA (steps 101..220).
readonly pulse_start=100 pulse_duration=120 pulse_amplitude=-1200
readonly release_ms=$((pulse_start + pulse_duration))
readonly burst_until_ms=470 # the burst is over well before: its last spike is near 321 ms
readonly run_at_least_ms=600

# window_named REGEX: the id of the visible window whose title matches.
window_named() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# active_is ID: the window manager gives window ID the keyboard.
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }

# open_view KEYS TITLE: presses KEYS on the main window; a window titled TITLE opens and takes the
# keyboard. Sets view.
open_view() {
    local title=$2
    key "$1"
    view=""
    poll 10 eval 'view=$(window_named "^$title\$"); [[ -n $view ]]' ||
        fail "$1 opened no '$title' window within 10 s"
    poll 10 active_is "$view" || fail "the '$title' window did not take the keyboard"
    poll 10 eval 'xprop -id "$view" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' ||
        fail "the window manager did not frame '$title'"
    ok "$1 opened '$title' (window $view); it has the keyboard"
}

# view_shot NAME: a screenshot of the view's client area as NN-NAME.png; sets view_file. Polls
# with the same NAME overwrite the last file.
view_shot() {
    if [[ $1 != "$last_shot" ]]; then
        shot_number=$((shot_number + 1))
    fi
    last_shot=$1
    view_file=$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1")
    timeout 10 import -silent -window "$view" "$view_file" 2>"$work/import.log" ||
        fail "screenshot of the view failed: $(tail -n 1 "$work/import.log")"
}

# settled_view NAME: screenshots of the view until two in a row, 0.2 s apart, are the same (a
# focus frame or a pressed button is repainted a moment after the key); sets view_digest.
settled_view() {
    local before="" tries
    for ((tries = 0; tries < 25; tries++)); do
        view_shot "$1"
        view_digest=$("$magick" "$view_file" -depth 8 rgb:- | md5sum | cut -c1-32)
        [[ $view_digest == "$before" ]] && return 0
        before=$view_digest
        sleep 0.2
    done
    fail "the view still changes after 25 screenshots ($view_file)"
}

# selection_pixels: the pixels of the last view_shot in the colour of a chosen list entry (Qt's
# Fusion highlight), a bar of some 5000 pixels where the list shows a chosen segment.
selection_pixels() {
    "$magick" "$view_file" -alpha off -fuzz 3% -fill black +opaque "#308CC6" -fill white \
        -opaque "#308CC6" -format "%[fx:round(mean * w * h)]" info:
}

# close_view TITLE: Alt+F4, the window manager's close key; the main window has the keyboard again.
close_view() {
    local title=$1
    key alt+F4
    poll 10 eval '[[ -z $(window_named "^$title\$") ]]' || fail "Alt+F4 did not close '$1'"
    poll 10 active_is "$win" || fail "the main window did not get the keyboard back after '$1' closed"
    ok "Alt+F4 closed '$1'; the main window has the keyboard again"
}

# chart_menu KEY...: the chart's menu from Shift+F10, then the keys that choose an entry.
chart_menu() {
    local before
    before=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)
    key shift+F10
    poll 5 eval '(($(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l) > before))' ||
        fail "Shift+F10 opened no menu"
    for k in "$@"; do
        key "$k"
    done
    poll 5 eval '(($(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l) == before))' ||
        fail "the chart's menu is still open after the keys $*"
}

# The X-axis labels below the data area.
axis_hash() { region_hash "$((area_x - 20))" "$((area_y + area_h + 2))" "$((area_w + 40))" 16; }

# column_int MS: the pixel column of MS on the X axis, rounded.
column_int() { printf '%.0f' "$(column_of_ms "$1")"; }

# blue_columns_above ROW FROM TO: the columns from FROM to TO (client pixels) where the blue trace
# reaches above ROW, one a line, from the last analyse's list.
blue_columns_above() {
    awk -v row="$1" -v from="$2" -v to="$3" '$1 == "blue" && $3 < row && $2 >= from && $2 <= to { print $2 }' \
        "$work/traces.txt" | sort -n -u
}
# list_traces: the pixels of both traces, "blue|red x y", as the last analyse saw them.
list_traces() {
    {
        sparse_xy blue "$work/blue.txt" "$((area_x - 1))" "$((area_y - 1))"
        sparse_xy red "$work/red.txt" "$((area_x - 1))" "$((area_y - 1))"
    } >"$work/traces.txt"
}
# red_columns_at ROW FROM TO: how many columns from FROM to TO hold red within the tolerance of ROW.
red_columns_at() {
    awk -v row="$1" -v from="$2" -v to="$3" -v t="$tolerance" '$1 == "red" && $2 >= from && $2 <= to &&
        $3 - row <= t && row - $3 <= t { print $2 }' "$work/traces.txt" | sort -n -u | wc -l
}
# peaks_of: the runs of neighbouring columns read from standard input, as "first-last" lines.
peaks_of() {
    awk 'NR == 1 { first = $1 } NR > 1 && $1 > last + 1 { print first "-" last; first = $1 } { last = $1 }
        END { if (NR) print first "-" last }'
}

# knob_at POSITION: the slider's knob (lime: it has the keyboard) lies at the row of POSITION of
# its 1000: the track runs 200 rows up from slider row 240.
knob_at() {
    local row=$((240 - $1 / 5))
    (($(pixels_like '#00FF00' 0 "$((slider[0] + 42))" "$((slider[1] + row - 4))" 7 9 | wc -l) >= 30))
}

# still NAME: two screenshots 0.3 s apart show the same data area.
still() {
    reuse=1 shot "$1"
    local before
    before=$(area_hash)
    sleep 0.3
    reuse=1 shot "$1"
    [[ $(area_hash) == "$before" ]]
}

# grown_to MS NAME: a screenshot whose blue trace reaches the column of MS or scrolls on.
grown_to() {
    reuse=1 shot "$2"
    analyse && ((blue_n > 0)) && ! below "$blue_right" "$(column_of_ms "$1")"
}

# press_start NAME: Start from the keyboard: Tab from the slider reaches it (the next control in
# the window's order that is enabled while stopped), Space presses it.
press_start() {
    give_slider_focus "$1-focus"
    key Tab
    key space
}
# press_stop NAME: Stop is the control after the slider that is enabled while running.
press_stop() {
    local name=$1
    give_slider_focus "$1-focus"
    key Tab
    key space
    poll 10 eval 'reuse=1 shot "$name"; pixels_like black 30% "${start_button[@]}" >"$work/dark.txt"; (($(wc -l <"$work/dark.txt") >= 15))' ||
        fail "Stop did not end the run: Start is still disabled ($shot_file)"
    expect_states idle
}

# =============================================================================================

begin setup "a 1920x1080 screen; start the program with fresh settings"
start_desktop 1920 1080
find_executable
launch
poll 5 settled || fail "the window still moves 5 s after it was shown"
poll 10 active_is "$win" || fail "the main window does not have the keyboard"
ok "window $win at ($client_x,$client_y), with the keyboard"

begin neuron "Ctrl+N, then End and Up on the cell class: the thalamocortical neuron"
open_view ctrl+n "Neuron"
key End
key Up
title=""
poll 10 eval 'title=$(xdotool getwindowname "$win"); [[ $title == "Thalamocortical (TC) Neuron"* ]]' ||
    fail "the main window's title is '$title', not the thalamocortical neuron's"
view_shot neuron-tc
ok "the main window's title: '$title'"
close_view "Neuron"

begin slider "the slider to 0 pA: End (300 pA, position 1000), then Page Down 20 times (to position 800)"
# The thalamocortical range: -1200 to 300 pA over 1000 positions of 1.5 pA; Page Down moves 10.
give_slider_focus slider-focus
key End
poll 5 eval 'reuse=1 shot slider-end; knob_at 1000' || fail "End did not put the knob at the top of the track ($shot_file)"
for ((i = 0; i < (1000 - 800) / 10; i++)); do
    xdotool key Page_Down
done
poll 5 eval 'reuse=1 shot slider-0pA; knob_at 800' || fail "the knob is not at position 800 after 20 Page Downs ($shot_file)"
ok "the knob at the top after End, at position 800 after 20 Page Downs (the control run's red line tells 0 pA)"

begin chart-menu "Shift+F10: Time Span ▸ 1 second (M, 1); Speed ▸ ×10 (D opens it at ×1, three Downs); Fixed Default Axis (F)"
shot span-before
# shellcheck disable=SC2034 # read by the polled check
axis_before=$(axis_hash)
chart_menu m 1
poll 5 eval 'reuse=1 shot span-1s; [[ $(axis_hash) != "$axis_before" ]]' ||
    fail "the X axis did not change after Time Span ▸ 1 second ($shot_file)"
ok "the X axis was redrawn for the 1 s span"
chart_menu d Down Down Down Return
ok "Speed ▸ ×10 chosen (the Protocol window's Pace box shows it below)"
# The thalamocortical neuron's chart fits its axes; the rows below are read on the fixed one.
chart_menu f
ok "Fixed Default Axis chosen (F): the chart's Y axis is -60..70 mV again"

begin control "without a protocol, Start at 0 pA: the neuron rests, no spike"
press_start control
started=$SECONDS
poll 60 grown_to "$run_at_least_ms" control-run ||
    fail "the run did not reach $run_at_least_ms ms within 60 s ($shot_file)"
echo "NOTE [$step]: $run_at_least_ms ms simulated in about $((SECONDS - started)) s"
press_stop control-stopped
analyse
((blue_n > 0)) || fail "no blue trace ($shot_file)"
zero_row=$(row_of 0)
rest_row=$(row_of -60)
below "$blue_top" "$(row_of -55)" && fail "the potential reaches row $blue_top, above -55 mV, with no protocol ($shot_file)"
ok "the potential stays below -55 mV (its highest row $blue_top; -60 mV is row $rest_row)"
near "$red_row" "$zero_row" "$tolerance" ||
    fail "the current's red line lies at row $red_row, not at 0 pA's row $zero_row ($shot_file)"
ok "the current's red line at row $red_row: 0 pA"

begin protocol "Ctrl+T: Add a pulse (Alt+A), type its start, duration and amplitude, the pace, Apply from Next Start (Alt+N)"
open_view ctrl+t "Protocol"
view_shot protocol-empty
(($(selection_pixels) == 0)) || fail "the new Protocol window's list already holds a chosen segment ($view_file)"
key alt+a
# Alt+A presses Add a moment later, as a click would: the list shows the new segment chosen.
poll 10 eval 'view_shot protocol-added; (($(selection_pixels) > 1000))' ||
    fail "Alt+A added no segment to the list ($view_file)"
ok "Alt+A added a segment, shown chosen in the list"
# Alt+A does not move the keyboard: Alt+S gives it to the list, and from there Tab walks the kind
# of segment, Add, Remove and Duplicate (Move Up and Move Down are disabled for a lone segment) to
# the chosen segment's first field, Start; then Duration and Amplitude.
key alt+s
for ((i = 0; i < 5; i++)); do
    key Tab
done
for value in "$pulse_start" "$pulse_duration" "$pulse_amplitude"; do
    key ctrl+a
    xdotool type --delay 20 -- "$value"
    key Tab
done
view_shot protocol-typed
# The Pace box (Alt+C) shows what the chart's menu chose: End, its last entry (×10), changes
# nothing.
key alt+c
settled_view pace-from-menu
from_menu=$view_digest
key End
settled_view pace-last
[[ $view_digest == "$from_menu" ]] || fail "End on the Pace box changed it: the menu's Speed ▸ ×10 did not hold ($view_file)"
ok "the Pace box shows its last entry, ×10, as the chart's menu chose"
# Then ×1 with Up three times. On a loaded machine the Pause key comes a second or more after the
# screenshot that saw 600 ms: at ×10 the run is long past the 1 s span by then, at ×2 it came
# within 200 ms of its end; at ×1 (at most 100 ms a second) the 400 ms left last 4 s.
key Up
key Up
key Up
settled_view pace-1
[[ $view_digest != "$from_menu" ]] || fail "Up on the Pace box did not change it ($view_file)"
key alt+n
poll 5 eval 'view_shot protocol-applied; [[ $(xdotool getactivewindow) == "$view" ]]' ||
    fail "the Protocol window lost the keyboard"
ok "pulse typed into Start, Duration and Amplitude (the saved run tells what took); pace ×1; Alt+N"
close_view "Protocol"

begin burst "Start; at ${run_at_least_ms} ms the Pause key holds the run"
press_start burst
started=$SECONDS
poll 60 grown_to "$run_at_least_ms" burst-run ||
    fail "the run did not reach $run_at_least_ms ms within 60 s ($shot_file)"
key Pause
echo "NOTE [$step]: $run_at_least_ms ms simulated in about $((SECONDS - started)) s"
poll 10 still burst-paused || fail "the chart still changes after the Pause key ($shot_file)"
analyse
list_traces
last_column=$((area_x + area_w - 1))
((blue_n > 0)) || fail "no blue trace ($shot_file)"
((blue_right < last_column - 2)) ||
    fail "the run went past the 1 s span before the Pause key held it: its newest point is at the right edge ($shot_file)"
ok "paused at about $(ms_of_column "$blue_right") ms (column $blue_right), within the 1 s span"

begin save-run "Ctrl+S while paused: the run so far holds the thalamocortical neuron and the typed pulse"
key ctrl+s
dialog=""
poll 10 eval 'dialog=$(window_named "^Save Run\$"); [[ -n $dialog ]]' || fail "Ctrl+S opened no 'Save Run' dialog"
poll 10 active_is "$dialog" || fail "the 'Save Run' dialog did not take the keyboard"
key ctrl+a
xdotool type --delay 5 -- "$work/prepulse.rsnrun"
key Return
poll 10 eval '[[ -z $(window_named "^Save Run\$") ]]' || fail "the 'Save Run' dialog is still open"
poll 10 test -s "$work/prepulse.rsnrun" || fail "no run file $work/prepulse.rsnrun"
cp "$work/prepulse.rsnrun" "$shots/prepulse.rsnrun"
for line in "neuron,1,tc,switching" "pulse,$pulse_start,$pulse_duration,$pulse_amplitude" "current,1,0"; do
    grep -qx -- "$line" "$work/prepulse.rsnrun" ||
        fail "the run file has no line '$line': $(grep -v '^parameter' "$work/prepulse.rsnrun" | head -n 12 | tr '\n' ' ')"
done
(($(grep -c '^pulse,' "$work/prepulse.rsnrun") == 1)) || fail "the run file holds more than one pulse"
ok "the run file: neuron,1,tc,switching; pulse,$pulse_start,$pulse_duration,$pulse_amplitude from step 1; current,1,0"
steps=$(sed -n 's/^end,//p' "$work/prepulse.rsnrun")
[[ $steps =~ ^[0-9]+$ ]] && near "$(column_of_ms "$steps")" "$blue_right" 2 ||
    fail "the run file ends at step '$steps' (column $(column_of_ms "${steps:-0}")), the chart's newest point is at column $blue_right"
ok "the run so far ends at step $steps, at the chart's newest point (column $blue_right): the X axis maps as computed"

begin picture "no spike before the release at ${release_ms} ms, a burst after it, then rest"
zero_row=$(row_of 0)
pulse_from=$(column_int "$pulse_start")
release=$(column_int "$release_ms")
# The current: 0 pA before and after the pulse, off the chart below (-1200 pA) during it.
before_pulse=$(red_columns_at "$zero_row" "$area_x" "$((pulse_from - 2))")
during_pulse=$(red_columns_at "$zero_row" "$((pulse_from + 2))" "$((release - 2))")
after_pulse=$(red_columns_at "$zero_row" "$((release + 2))" "$blue_right")
# (The blue trace, drawn over the red, hides it where a spike crosses 0 mV.)
((10 * before_pulse >= 9 * (pulse_from - 1 - area_x) && during_pulse == 0 &&
    10 * after_pulse >= 9 * (blue_right - release - 1))) ||
    fail "the red line at 0 pA in $before_pulse columns before ${pulse_start} ms, $during_pulse during the pulse, $after_pulse after ${release_ms} ms: not a pulse from column $pulse_from to $release ($shot_file)"
ok "the current: 0 pA up to column $pulse_from (${pulse_start} ms), below the chart to column $release (${release_ms} ms), 0 pA after"

quiet_row=$(row_of -55)
early=$(blue_columns_above "$quiet_row" "$area_x" "$release" | head -n 1)
[[ -z $early ]] || fail "the potential rises above -55 mV at column $early, $(ms_of_column "$early") ms, before the release ($shot_file)"
ok "no spike before the release: the potential stays below -55 mV up to column $release"

burst_end=$(column_int "$burst_until_ms")
blue_columns_above "$zero_row" "$((release + 1))" "$burst_end" | peaks_of >"$work/peaks.txt"
peaks=$(wc -l <"$work/peaks.txt")
where=$(awk -F- -v x0="$area_x" -v w="$area_w" -v span="$span_ms" \
    '{ printf "%s%.0f", (NR > 1 ? ", " : ""), span * (($1 + $2) / 2 - x0) / (w - 1) }' "$work/peaks.txt")
((peaks >= 3)) ||
    fail "$peaks peak(s) above 0 mV between ${release_ms} and ${burst_until_ms} ms (at ms: ${where:-none}), expected a burst of at least 3 ($shot_file)"
ok "a burst of $peaks spikes above 0 mV after the release, near ms $where"
# Against the double-precision computation: five spikes, the first near 254 ms, the last near 321.
first=$(head -n 1 "$work/peaks.txt" | cut -d- -f1)
last=$(tail -n 1 "$work/peaks.txt" | cut -d- -f2)
((peaks >= 4 && peaks <= 6)) && ! below "$first" "$(column_of_ms 240)" && ! below "$(column_of_ms 340)" "$last" ||
    fail "$peaks spikes from $(ms_of_column "$first") to $(ms_of_column "$last") ms: expected five, from about 254 to 321 ms ($shot_file)"
ok "as computed: $peaks spikes (five expected), from $(ms_of_column "$first") to $(ms_of_column "$last") ms (254 to 321 expected)"

rest_row=$(row_of -50)
late=$(blue_columns_above "$rest_row" "$((burst_end + 1))" "$blue_right" | head -n 1)
[[ -z $late ]] || fail "the potential rises above -50 mV at column $late, $(ms_of_column "$late") ms, after the burst ($shot_file)"
ok "at rest after the burst: below -50 mV from ${burst_until_ms} ms (column $burst_end) to column $blue_right"

begin end "Stop, then Alt+F4: the program ends with code 0"
poll 10 active_is "$win" || fail "the main window did not get the keyboard back after the dialog"
press_stop burst-stopped
key alt+F4
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program did not end with code 0 after Alt+F4 (${exit_code:-still running})"
ok "exit code 0"

stop_desktop
echo "e2e protocol: all checks passed in $((SECONDS - suite_start)) s"

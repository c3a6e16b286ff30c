#!/usr/bin/env bash
# End-to-end test of keeping runs and pictures, as a user does it: the real program under Xvfb and
# openbox, driven with xdotool through the chart's menu, its shortcuts and the file dialogs. It
# saves a picture (compared with the chart on screen), a run and its data, replays the run with
# rsneuron-sim (the data must be the same to the byte), plays the run back in the window (saved
# again, it must be the same file), opens a run file from the command line as a file manager
# does, and refuses a bad one in a box. Screenshots stay in BUILD_DIR/e2e-runs-shots/.
#
#   tests/e2e/run_e2e_runs.sh BUILD_DIR
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shots="$build/e2e-runs-shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-e2e-runs.XXXXXX")
rm -rf "$shots"
mkdir -p "$shots"
suite_start=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The program's settings (the dialogs' last folder) go to a home of this run's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
out="$work/kept"
mkdir -p "$out"

# ---------------------------------------------------------------------------------------------

# dialog_named TITLE: waits for a visible window of that title; sets dialog.
dialog_named() {
    dialog=""
    title=$1 # (poll's own arguments hide the function's)
    poll 10 eval 'dialog=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1); [[ -n $dialog ]]' ||
        fail "no '$1' dialog within 10 s"
}

# choose_file TITLE PATH: in the file dialog of that title, types PATH as the file name and
# presses Return; the dialog must close.
choose_file() {
    dialog_named "$1"
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    sleep 0.3
    key ctrl+a
    xdotool type --delay 5 "$2"
    sleep 0.2
    key Return
    poll 10 eval '! xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1' ||
        fail "the '$1' dialog is still open after choosing $2"
    sleep 0.3
}

# chart_menu: opens the chart's menu with the right button over the chart.
chart_menu() {
    geometry
    xdotool mousemove --sync "$((client_x + area_x + 100))" "$((client_y + area_y + 60))" click 3
    sleep 0.5
}

# wait_stopped SECONDS NAME: until the buttons show the idle state.
wait_stopped() {
    local until=$((SECONDS + $1))
    while :; do
        reuse=1 shot "$2"
        pixels_like black 30% "${start_button[0]}" "${start_button[1]}" "${start_button[2]}" \
            "${start_button[3]}" >"$work/dark.txt"
        (($(wc -l <"$work/dark.txt") >= 15)) && return 0
        ((SECONDS < until)) || fail "the run did not stop by itself within $1 s ($shot_file)"
        sleep 0.2
    done
}

sim="$build/cli/rsneuron-sim"
[[ -x $sim ]] || fail "no $sim (build it first)"

begin setup "a 1920x1080 screen; start the program"
start_desktop 1920 1080
find_executable
launch
poll 5 settled || fail "the window still moves 5 s after it was shown"
placed_at="$client_x,$client_y"
ok "window $win at ($client_x,$client_y)"

begin run "a run with the current changed twice while it goes"
click start_button
sleep 0.6
give_slider_focus run-focus
key End
sleep 0.5
key Page_Down
sleep 0.6
click stop_button
shot stopped
expect_states idle

begin save-picture "Save Picture… from the chart's menu: a PNG of the chart as shown"
chart_menu
screen_shot menu-open
key p
choose_file "Save Picture" "$out/chart.png"
[[ -s $out/chart.png ]] || fail "no $out/chart.png"
size=$(identify -format '%wx%h' "$out/chart.png")
[[ $size == 545x278 ]] || fail "the picture is $size, not 545x278"
# The chart lies at (-8, 12) in the window: its visible part is the picture less 8 columns.
"$magick" "$out/chart.png" -crop 537x278+8+0 +repage "$work/in-file.png"
# The dialog has gone from the window list, but the window repaints what it covered only when
# the X server says so: under load that takes a while.
shown_as_saved() {
    reuse=1 shot after-picture
    "$magick" "$shot_file" -crop 537x278+0+12 +repage "$work/on-screen.png"
    differ=$(compare -metric AE "$work/on-screen.png" "$work/in-file.png" null: 2>&1 | cut -d' ' -f1)
    [[ $differ == 0 ]]
}
poll 10 shown_as_saved ||
    fail "the saved picture differs from the chart on screen in $differ pixels ($shot_file)"
ok "chart.png is 545x278 and shows the chart as on screen, pixel for pixel"

begin save-run "Ctrl+S on the window: Save Run…, the suffix added to the typed name"
key ctrl+s
choose_file "Save Run" "$out/run"
[[ -s $out/run.rsnrun ]] || fail "no $out/run.rsnrun"
head -n 1 "$out/run.rsnrun" | grep -qx 'rsneuron-run,1' || fail "run.rsnrun has no header: $(head -n 3 "$out/run.rsnrun")"
steps=$(sed -n 's/^end,//p' "$out/run.rsnrun")
changes=$(grep -c '^current,' "$out/run.rsnrun")
((steps > 20 && changes >= 3)) || fail "run.rsnrun holds $steps steps and $changes currents: $(cat "$out/run.rsnrun")"
ok "run.rsnrun: $steps steps, $changes currents"

begin export "Export Data… from the menu, the same as rsneuron-sim --replay"
chart_menu
key e
choose_file "Export Data" "$out/data.csv"
"$sim" --replay "$out/run.rsnrun" >"$work/replayed.csv" || fail "rsneuron-sim --replay exited with $?"
cmp -s "$out/data.csv" "$work/replayed.csv" || fail "data.csv and the replay differ: $(cmp "$out/data.csv" "$work/replayed.csv")"
(($(wc -l <"$out/data.csv") == steps + 1)) || fail "data.csv has $(wc -l <"$out/data.csv") lines for $steps steps"
ok "data.csv ($((steps + 1)) lines) is rsneuron-sim --replay's output to the byte"
"$sim" --replay "$out/run.rsnrun" --summary >"$work/summary.txt" || fail "--summary exited with $?"
grep -q "^steps: $steps\$" "$work/summary.txt" || fail "the summary: $(cat "$work/summary.txt")"
ok "rsneuron-sim --replay --summary: $(grep '^resets:' "$work/summary.txt")"

begin play "Ctrl+O: Play Run… plays the file and stops at its end; saved again, the same run"
key ctrl+o
choose_file "Play Run" "$out/run.rsnrun"
wait_stopped 30 played
ok "the played run stopped by itself"
key ctrl+s
choose_file "Save Run" "$out/played.rsnrun"
cmp -s "$out/run.rsnrun" "$out/played.rsnrun" || fail "the played run differs: $(diff "$out/run.rsnrun" "$out/played.rsnrun" | head)"
ok "the played run, saved, is the same file"
click exit_button
wait_exit 10
[[ $exit_code == 0 ]] || fail "exit code $exit_code after Exit"

begin open "rsneuron FILE: ready to play, Start plays it"
launch "$out/run.rsnrun"
poll 5 settled || fail "the window still moves 5 s after it was shown"
placed_at="$client_x,$client_y"
click start_button
wait_stopped 30 opened-played
key ctrl+s
choose_file "Save Run" "$out/opened.rsnrun"
cmp -s "$out/run.rsnrun" "$out/opened.rsnrun" || fail "the run played from the command line differs: $(diff "$out/run.rsnrun" "$out/opened.rsnrun" | head)"
ok "played from the command line, the same run"
click exit_button
wait_exit 10
[[ $exit_code == 0 ]] || fail "exit code $exit_code after Exit"

begin refuse "a bad run file: a box over the window"
printf 'rsneuron-run,1\nstate,1,-60,0\ncurrent,1,abc\nend,5\n' >"$out/bad.rsnrun"
launch "$out/bad.rsnrun"
box=""
poll 10 eval 'box=$(xdotool search --onlyvisible --name "^rsneuron\$" 2>/dev/null | head -n 1); [[ -n $box ]]' ||
    fail "no box named 'rsneuron' for the bad file"
screen_shot refused
ok "a box (window $box) reports the bad file"
xdotool windowactivate --sync "$box" 2>/dev/null
key Return
poll 5 eval '! xdotool search --onlyvisible --name "^rsneuron\$" >/dev/null 2>&1' || fail "the box did not close on Return"
running || fail "the program ended after the box"
placed_at=""
geometry
placed_at="$client_x,$client_y"
click exit_button
wait_exit 10
[[ $exit_code == 0 ]] || fail "exit code $exit_code after Exit"
ok "the window stayed, Exit ends the program with 0"

stop_desktop
echo "e2e runs: all checks passed in $((SECONDS - suite_start)) s"

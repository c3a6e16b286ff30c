#!/usr/bin/env bash
# End-to-end test of the whole program, started as a user starts it: a real X server (Xvfb), a
# real window manager (openbox), the installed executable, mouse and keys from xdotool, and
# checks made on the pixels of screenshots (ImageMagick). Every screenshot is kept as
# BUILD_DIR/e2e-shots/NN-step-name.png.
#
#   tests/e2e/run_e2e.sh BUILD_DIR
#
# Prints one line per check; on the first check that does not hold it prints
# "FAIL [step]: what was seen, what was expected" and exits 1. Every process it starts is ended
# by its id when it exits.
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shots="$build/e2e-shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-e2e.XXXXXX")
rm -rf "$shots"
mkdir -p "$shots"
suite_start=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# =============================================================================================
# The main run, on a 1920 x 1080 screen.

begin desktop "a 1920x1080 screen with a window manager"
start_desktop 1920 1080
find_executable
elf_class=$(od -An -tu1 -j4 -N1 "$exe" | tr -d ' ')
bits=$((elf_class == 2 ? 64 : 32))

begin launch "start the program and find its window"
launch
ok "window $win of process $app_pid"

begin title "the title bar"
title=$(xdotool getwindowname "$win")
[[ $title == "$title_prefix ($bits Bit)" ]] ||
    fail "title '$title', expected '$title_prefix ($bits Bit)'"
ok "'$title'"

begin icon "the window's icon, given once the first frame is painted"
has_icon() { xprop -id "$win" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (16 x 16)'; }
poll 5 has_icon || fail "the window has no 16 x 16 icon 5 s after it was shown"
ok "$(xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | paste -sd' ')"

begin geometry "client size, default position, on the screen"
poll 5 settled || fail "the window still moves 5 s after it was shown (frame at ($frame_x,$frame_y))"
placed_at="$client_x,$client_y"
((client_w == client_width && client_h == client_height)) ||
    fail "client area ${client_w}x${client_h}, expected ${client_width}x${client_height}"
ok "client area ${client_w}x${client_h} at ($client_x,$client_y)"
((frame_x == default_x && frame_y == default_y)) ||
    fail "window (frame) at ($frame_x,$frame_y), expected the default position ($default_x,$default_y)"
ok "window at the default position ($frame_x,$frame_y)"
check_on_screen 1920 1080
screen_shot startup-screen
shot startup
expect_states idle
analyse
((blue_n == 0 && red_n == 0)) || fail "the chart is not empty before Start: $blue_n blue, $red_n red pixels ($shot_file)"
ok "the chart is empty before Start"

begin start-before-slider "Start with the slider untouched (10.0 pA)"
click start_button
shot_name=start-before-slider
shot "$shot_name"
poll 5 eval 'reuse=1 shot "$shot_name"; trace_grown' ||
    fail "no blue trace across half the data area within 5 s of Start ($shot_file)"
expected=$(row_of 10)
near "$red_row" "$expected" "$tolerance" ||
    fail "red line at y=$red_row ($(value_at_row "$red_row")), expected the 10 mark at y=$expected ($shot_file)"
((red_row_n * 10 >= red_n * 9)) ||
    fail "the red line is not level: $red_row_n of $red_n red pixels on row $red_row ($shot_file)"
ok "red line at y=$red_row, the 10 mark is y=$expected ($red_row_n of $red_n red pixels on it)"
half=$(row_of 5)
below "$half" "$blue_top" ||
    fail "blue pixel at y=$blue_top ($(value_at_row "$blue_top") mV), above the middle y=$half: the neuron should stay near rest ($shot_file)"
lowest_rest=$(row_of -50)
below "$lowest_rest" "$blue_top" ||
    fail "blue trace reaches y=$blue_top ($(value_at_row "$blue_top") mV); at 10 pA it should stay below -50 mV ($shot_file)"
ok "blue trace between y=$blue_top and y=$blue_bottom ($(value_at_row "$blue_top") .. $(value_at_row "$blue_bottom") mV): near rest, no spike"
expect_states running

begin stop "Stop"
click stop_button
shot stopped
expect_states idle

begin tab-to-slider "Tab to the slider, then End"
give_slider_focus tab-to-slider
before=$(region_hash "${slider[@]}")
key End
poll 2 eval 'reuse=1 shot tab-to-slider; [[ $(region_hash "${slider[@]}") != "$before" ]]' ||
    fail "End changed nothing on the slider within 2 s ($shot_file)"
ok "End moved the slider"

begin spikes-at-70 "Start: a spiking trace at 70 pA"
click start_button
shot_name=spikes-at-70
shot "$shot_name"
poll 8 eval 'reuse=1 shot "$shot_name"; spiking_at_top' ||
    fail "within 8 s no spike above 0 mV (top blue at y=$blue_top, $(value_at_row "$blue_top") mV) with the newest red segment at the 70 mark (y=$(row_of 70)); newest red at y=$red_new_row ($shot_file)"
expected=$(row_of 70)
near "$red_row" "$expected" "$tolerance" ||
    fail "red line at y=$red_row, expected the 70 mark at y=$expected ($shot_file)"
ok "red line at y=$red_row, the 70 mark is y=$expected"
ok "spike up to y=$blue_top ($(value_at_row "$blue_top") mV) in a data area from y=$area_y"
expect_states running

begin home-while-running "Home brings the red line to 0 while running"
give_slider_focus home-while-running
key Home
shot_name=home-while-running
poll 3 eval 'reuse=1 shot "$shot_name"; newest_red_at_zero' ||
    fail "newest red segment at y=$red_new_row ($(value_at_row "$red_new_row")), expected the 0 mark at y=$(row_of 0) within 3 s of Home ($shot_file)"
first=$(area_hash)
poll 2 eval 'reuse=1 shot "$shot_name"; [[ $(area_hash) != "$first" ]]' ||
    fail "the chart did not change for 2 s after Home: not running ($shot_file)"
ok "newest red segment at y=$red_new_row, the 0 mark is y=$(row_of 0); still running"

begin stop-keeps-picture "Stop keeps the picture"
key End # a spiking trace again, to keep and to clear
shot_name=end-while-running
poll 3 eval 'reuse=1 shot "$shot_name"; analyse; near "$red_new_row" "$(row_of 70)" "$tolerance"' ||
    fail "End while running did not bring the newest red segment back to the 70 mark ($shot_file)"
click stop_button
# Let a repaint that was on its way land; a chart that goes on changing fails here or below.
shot_name=stop-keeps-picture-1
poll 2 eval 'reuse=1 shot "$shot_name"; first=$(area_hash); sleep 0.2; reuse=1 shot "$shot_name"; [[ $(area_hash) == "$first" ]]' ||
    fail "the data area still changes after Stop ($shot_file)"
analyse
((blue_n > 0 && red_n > 0)) || fail "the chart lost its traces at Stop ($shot_file)"
kept_right=$blue_right
first=$(area_hash)
# The left half of the kept picture: a cleared chart draws there anew.
kept_left=$(region_hash "$area_x" "$area_y" "$((area_w / 2))" "$area_h")
sleep 1
shot stop-keeps-picture-2
second=$(area_hash)
[[ $first == "$second" ]] ||
    fail "the data area changed in the second after Stop ($(basename "$shot_file") vs the one before)"
ok "the data area is the same a second after Stop ($blue_n blue, $red_n red pixels)"
expect_states idle

begin start-clears "Start clears the chart and continues"
click start_button
shot_name=start-clears
# Cleared: the new trace ends short of the kept one's end, or, on a machine so busy that the
# new trace has passed 75 % before a screenshot catches it, the left half is drawn anew.
cleared() {
    ((blue_n > 0)) && { below "$(fraction_at "$blue_right")" 75 ||
        [[ $(region_hash "$area_x" "$area_y" "$((area_w / 2))" "$area_h") != "$kept_left" ]]; }
}
poll 2 eval 'reuse=1 shot "$shot_name"; analyse; cleared' ||
    fail "2 s after Start the blue trace still reaches x=$blue_right ($(fraction_at "$blue_right") % of the width) and the left half is as it was; it was at x=$kept_right before: not cleared ($shot_file)"
cleared_right=$blue_right
cleared_hash=$(area_hash)
ok "right after Start the trace ends at $(fraction_at "$cleared_right") % of the width (it ended at $(fraction_at "$kept_right") % before)"
shot_name=start-continues
shot "$shot_name"
# It grows; one already at the scrolling axis's 80 % moves on instead.
poll 5 eval 'reuse=1 shot "$shot_name"; analyse; ((blue_right > cleared_right + 20)) ||
    { ! below "$(fraction_at "$cleared_right")" 75 && [[ $(area_hash) != "$cleared_hash" ]]; }' ||
    fail "the trace did not grow or move after Start (ends at x=$blue_right) ($shot_file)"
ok "the trace goes on: ends at x=$blue_right"

begin scrolling-x "scrolling X axis: the newest point at about 80 %"
shot_name=scrolling-x
shot "$shot_name"
poll 8 newest_settled || fail "the newest point did not settle within 8 s (x=$blue_right) ($shot_file)"
click stop_button
shot scrolling-x-stopped
analyse
expected=$(column_at 0.80)
near "$blue_right" "$expected" 5 ||
    fail "newest point at x=$blue_right ($(fraction_at "$blue_right") %), expected about x=$expected (80 %) ($shot_file)"
ok "newest point at x=$blue_right ($(fraction_at "$blue_right") %), 80 % is x=$expected"

begin fixed-x "Fixed X-Axis: the newest point at about 95 %"
click fixed_box
shot fixed-x-checked
click start_button
shot_name=fixed-x
shot "$shot_name"
poll 8 newest_settled || fail "the newest point did not settle within 8 s (x=$blue_right) ($shot_file)"
click stop_button
shot fixed-x-stopped
analyse
expected=$(column_at 0.95)
near "$blue_right" "$expected" 5 ||
    fail "newest point at x=$blue_right ($(fraction_at "$blue_right") %), expected about x=$expected (95 %) ($shot_file)"
ok "newest point at x=$blue_right ($(fraction_at "$blue_right") %), 95 % is x=$expected"

begin close-while-running "the window manager's close command while running"
click start_button
shot_name=close-while-running
shot "$shot_name"
first=$(area_hash)
poll 3 eval 'reuse=1 shot "$shot_name"; [[ $(area_hash) != "$first" ]]' || fail "not running after Start ($shot_file)"
wmctrl -ic "$win"
wait_exit 10
[[ -n $exit_code ]] || fail "the program still runs 10 s after the close command"
[[ $exit_code == 0 ]] || fail "exit code $exit_code after the close command, expected 0"
ok "the program ended with exit code 0"

begin exit-button "a second start, closed with Exit while idle"
launch
poll 5 settled || fail "the window still moves 5 s after it was shown (frame at ($frame_x,$frame_y))"
placed_at="$client_x,$client_y"
shot second-start
click exit_button
wait_exit 10
[[ -n $exit_code ]] || fail "the program still runs 10 s after a click on Exit"
[[ $exit_code == 0 ]] || fail "exit code $exit_code after Exit, expected 0"
ok "the program ended with exit code 0"
stop_desktop

# =============================================================================================
# A short run on an 800 x 600 screen: the window moves just enough to fit.

begin small-screen "an 800x600 screen"
start_desktop 800 600
launch
# The program moves its window when it is shown; wait until the window manager has placed it
# for good (the same geometry twice, 0.5 s apart).
poll 5 settled || fail "the window still moves 5 s after it was shown (frame at ($frame_x,$frame_y))"
screen_shot small-screen
shot small-screen-window
((client_w == client_width && client_h == client_height)) ||
    fail "client area ${client_w}x${client_h}, expected ${client_width}x${client_height}"
check_on_screen 800 600
((frame_x + frame_w == 800 && frame_y + frame_h == 600)) ||
    fail "frame ${frame_w}x${frame_h} at ($frame_x,$frame_y): moved more than needed; expected its right and bottom edges on the screen's (800, 600)"
ok "moved just enough: the frame's right and bottom edges are the screen's"
wmctrl -ic "$win"
wait_exit 10
[[ $exit_code == 0 ]] || fail "exit code '${exit_code:-still running}' after the close command, expected 0"
ok "closed with exit code 0"
stop_desktop

echo "e2e: all checks passed in $((SECONDS - suite_start)) s; screenshots in $shots"

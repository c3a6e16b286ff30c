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

# ---------------------------------------------------------------------------------------------
# The window as designed, in client pixels.

readonly client_width=772 client_height=324
readonly designed_x=1000 designed_y=457
readonly title_prefix="Regular Spiking (RS) Neuron"
# Start, Stop, Exit: left, top, width, height.
readonly start_button=(665 11 49 25) stop_button=(665 42 49 25) exit_button=(665 88 49 25)
readonly fixed_box=(665 129 105 17)
readonly slider=(543 8 105 289)
# The chart at (-8, 12), 545 x 278, less its margins (left 50, right 50, top 20, bottom 40):
# the data area. Its first column shows the low end of the X range and its last column the high
# end; its bottom row shows -60 mV and its top row 70 mV (both traces share that axis: the
# current in pA is plotted as that number).
readonly area_x=$((-8 + 50)) area_y=$((12 + 20)) area_w=$((545 - 50 - 50)) area_h=$((278 - 20 - 40))
readonly y_low=-60 y_high=70
readonly tolerance=3 # pixels

# ---------------------------------------------------------------------------------------------
# Processes: every one this script starts is recorded and ended by its id.

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"
# Reporting, the X server and window manager, the program's executable, its process: shared
# with the other end-to-end suites.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cleanup() {
    stop_tracked_processes
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# ---------------------------------------------------------------------------------------------
# Tools.

for tool in Xvfb openbox wmctrl xdotool xwininfo xprop import timeout; do
    command -v "$tool" >/dev/null || fail "'$tool' is not installed (bash tools/setup.sh test installs it)"
done
# ImageMagick's own convert, also where another command of that name comes first on the PATH.
magick=/usr/bin/convert
[[ -x $magick ]] || magick=$(command -v convert) || fail "ImageMagick's convert is not installed"

# The pixel row of a value on the Y axis (mV, or pA for the current), and back.
row_of() { calc "$area_y + ($area_h - 1) * ($y_high - ($1)) / ($y_high - $y_low)"; }
value_at_row() { calc "$y_high - (($1) - $area_y) * ($y_high - $y_low) / ($area_h - 1)"; }
# The pixel column at a fraction of the X range, and back.
column_at() { calc "$area_x + ($area_w - 1) * ($1)"; }
fraction_at() { calc "100 * (($1) - $area_x) / ($area_w - 1)"; }

# ---------------------------------------------------------------------------------------------
# The program.

# launch: starts the program as a user would and finds its window; sets app_pid and win.
launch() {
    : >"$work/app.log"
    mkdir -p -m 700 "$work/runtime"
    (
        cd "$work" || exit 1
        unset QT_QPA_PLATFORM
        export XDG_RUNTIME_DIR="$work/runtime"
        export XDG_CONFIG_HOME="$work/config" # its settings stay out of the user's
        [[ -n ${ASAN_OPTIONS+set} ]] && export ASAN_OPTIONS="$app_asan_options"
        exec "$exe"
    ) >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    win=""
    poll 15 eval 'find_window || ! running'
    if [[ -z $win ]]; then
        running || { wait_exit 1; fail "the program ended (exit code $exit_code) before it showed a window"; }
        fail "no visible window named 'Regular Spiking…' within 15 s"
    fi
    # Wait until the window manager has framed it and it is painted (the chart's black frame).
    poll 10 framed || fail "the window manager did not frame window $win within 10 s"
    poll 10 painted || fail "the chart's frame is not painted within 10 s"
}

find_window() {
    win=$(xdotool search --onlyvisible --name "Regular Spiking" 2>/dev/null | head -n 1)
    [[ -n $win ]]
}

framed() {
    xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

painted() {
    local pixel
    pixel=$(timeout 10 import -silent -window "$win" -crop "1x1+$area_x+$area_y" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/.*#\([0-9A-F]\{6\}\).*/\1/p')
    [[ $pixel == 000000 ]]
}


# geometry: the client area's screen position and size, and the frame around it.
geometry() {
    local info extents
    info=$(xwininfo -id "$win") || fail "xwininfo cannot read window $win"
    client_x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    client_y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    client_w=$(sed -n 's/.*Width: *//p' <<<"$info")
    client_h=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')
    read -r frame_left frame_right frame_top frame_bottom <<<"$extents"
    frame_x=$((client_x - frame_left))
    frame_y=$((client_y - frame_top))
    frame_w=$((client_w + frame_left + frame_right))
    frame_h=$((client_h + frame_top + frame_bottom))
}

# settled: reads the geometry twice, 0.5 s apart; true when nothing changed.
settled() {
    geometry
    local before="$frame_x $frame_y $frame_w $frame_h"
    sleep 0.5
    geometry
    [[ "$frame_x $frame_y $frame_w $frame_h" == "$before" ]]
}

# check_on_screen WIDTH HEIGHT: the whole frame lies on the screen.
check_on_screen() {
    local frame="frame ${frame_w}x${frame_h} at ($frame_x,$frame_y)"
    ((frame_x >= 0 && frame_y >= 0)) || fail "$frame starts off the screen"
    ((frame_x + frame_w <= $1 && frame_y + frame_h <= $2)) ||
        fail "$frame ends at ($((frame_x + frame_w)),$((frame_y + frame_h))), off the $1x$2 screen"
    ok "$frame lies on the $1x$2 screen"
}

# ---------------------------------------------------------------------------------------------
# Input.

# click CONTROL: a left click in the middle of a control (left top width height, client pixels),
# where the window is now; it must not have moved since it was placed (placed_at).
click() {
    local -n control=$1
    geometry
    [[ "$client_x,$client_y" == "$placed_at" ]] ||
        fail "the window moved by itself: its client area is at ($client_x,$client_y), it was placed at ($placed_at)"
    local x=$((client_x + control[0] + control[2] / 2)) y=$((client_y + control[1] + control[3] / 2))
    xdotool mousemove --sync "$x" "$y" click 1
    sleep 0.1
}

key() {
    xdotool key "$@"
    sleep 0.1
}

# ---------------------------------------------------------------------------------------------
# Screenshots and what they show.

shot_number=0
last_shot=""
# shot NAME: a screenshot of the window's client area, kept as e2e-shots/NN-NAME.png; sets
# shot_file. While polling for a picture, calls with reuse=1 and the same NAME overwrite the last
# file, so the file kept is the one the check was made on.
shot() {
    if [[ ${reuse:-0} != 1 || $1 != "$last_shot" ]]; then
        shot_number=$((shot_number + 1))
    fi
    last_shot=$1
    shot_file=$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1")
    running || { wait_exit 1; fail "the program ended unasked (exit code $exit_code)"; }
    if ! timeout 10 import -silent -window "$win" "$shot_file" 2>"$work/import.log"; then
        running || { wait_exit 1; fail "the program ended unasked (exit code $exit_code)"; }
        fail "screenshot failed: $(tail -n 1 "$work/import.log")"
    fi
}

# screen_shot NAME: the whole screen, title bar and all, as e2e-shots/NN-NAME.png.
screen_shot() {
    shot_number=$((shot_number + 1))
    last_shot=$1
    timeout 10 import -silent -window root "$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1")" \
        2>"$work/import.log" || fail "screenshot of the screen failed: $(tail -n 1 "$work/import.log")"
}

# pixels_like COLOUR FUZZ X Y W H [FILE]: "x y" (client pixels), one line each, of the pixels of
# a rectangle of a screenshot that lie within FUZZ of COLOUR.
pixels_like() {
    "$magick" "${7:-$shot_file}" -crop "$5x$6+$3+$4" +repage -alpha set -fuzz "$2" \
        +transparent "$1" "sparse-color:$work/like.txt"
    sparse_xy "" "$work/like.txt" "$3" "$4"
}


# analyse [FILE]: the red and blue pixels of the data area (one pixel beyond it on each side),
# in client pixels. The chart draws both traces in pure red and blue, one pixel wide. Sets
#   blue_n, blue_top, blue_bottom, blue_right   count and extent of the blue trace
#   red_n, red_row, red_row_n                   count; the row holding most red, and its count
#   red_right, red_new_row                      rightmost red column; the row holding most red
#                                               among the three rightmost red columns
analyse() {
    local file=${1:-$shot_file}
    local area=("$((area_x - 1))" "$((area_y - 1))" "$((area_w + 2))" "$((area_h + 2))")
    # One pass of ImageMagick writes both lists.
    "$magick" "$file" -crop "${area[2]}x${area[3]}+${area[0]}+${area[1]}" +repage -alpha set -fuzz 20% \
        \( +clone +transparent "#0000FF" -write "sparse-color:$work/blue.txt" +delete \) \
        +transparent "#FF0000" "sparse-color:$work/red.txt"
    eval "$( {
        sparse_xy blue "$work/blue.txt" "${area[@]}"
        sparse_xy red "$work/red.txt" "${area[@]}"
    } | awk '
            $1 == "blue" {
                x = $2; y = $3; bn++
                if (bn == 1 || y < btop) btop = y
                if (bn == 1 || y > bbottom) bbottom = y
                if (bn == 1 || x > bright) bright = x
            }
            $1 == "red" {
                x = $2; y = $3
                rn++; rows[y]++; rx[rn] = x; ry[rn] = y
                if (rn == 1 || x > rright) rright = x
            }
            END {
                best = -1
                for (y in rows) if (best < 0 || rows[y] > rows[best]) best = y
                for (i = 1; i <= rn; i++) if (rx[i] >= rright - 2) newest[ry[i]]++
                nbest = -1
                for (y in newest) if (nbest < 0 || newest[y] > newest[nbest]) nbest = y
                printf "blue_n=%d blue_top=%d blue_bottom=%d blue_right=%d ", bn, btop, bbottom, bright
                printf "red_n=%d red_row=%d red_row_n=%d red_right=%d red_new_row=%d\n", \
                    rn, best, (best < 0 ? 0 : rows[best]), rright, nbest
            }')"
}

# region_hash X Y W H [FILE]: a digest of the pixels of a rectangle of a screenshot.
region_hash() {
    "$magick" "${5:-$shot_file}" -crop "$3x$4+$1+$2" +repage -depth 8 rgb:- | md5sum | cut -c1-32
}
area_hash() { region_hash "$area_x" "$area_y" "$area_w" "$area_h" "$@"; }

# dark_count CONTROL: of the dark pixels in $work/dark.txt, those inside a control, 3 pixels in
# from its edges: its caption while enabled. A disabled control draws it grey.
dark_count() {
    local -n control=$1
    awk -v l="$((control[0] + 3))" -v t="$((control[1] + 3))" -v r="$((control[0] + control[2] - 3))" \
        -v b="$((control[1] + control[3] - 3))" '$1 >= l && $1 < r && $2 >= t && $2 < b { n++ }
        END { print n + 0 }' "$work/dark.txt"
}

# expect_states idle|running: Start, Stop, Exit and the check box show the enabled states of
# that state in the last screenshot.
expect_states() {
    local row name control idle running want count seen=""
    # The dark pixels (black or nearly) of the column of buttons and the check box.
    pixels_like black 30% "${start_button[0]}" "${start_button[1]}" "${fixed_box[2]}" \
        "$((fixed_box[1] + fixed_box[3] - start_button[1]))" >"$work/dark.txt"
    for row in "Start start_button enabled disabled" "Stop stop_button disabled enabled" \
        "Exit exit_button enabled disabled" "Fixed-X-Axis fixed_box enabled disabled"; do
        read -r name control idle running <<<"$row"
        want=$idle
        [[ $1 == running ]] && want=$running
        count=$(dark_count "$control")
        if [[ $want == enabled ]]; then
            ((count >= 15)) || fail "$name looks disabled ($count dark caption pixels), expected enabled while $1 ($shot_file)"
        else
            ((count <= 3)) || fail "$name looks enabled ($count dark caption pixels), expected disabled while $1 ($shot_file)"
        fi
        seen+=" $name $want,"
    done
    ok "${1}:${seen%,}"
}

# lime_count: pixels of the slider in the focus colour (lime) below the lime text of its value box
# (its top 30 rows); the knob is lime while the slider has the keyboard focus and green otherwise.
lime_count() {
    pixels_like '#00FF00' 0 "${slider[0]}" "$((slider[1] + 30))" "${slider[2]}" "$((slider[3] - 30))" |
        wc -l
}

# give_slider_focus: presses Tab until the slider's knob shows the focus colour.
give_slider_focus() {
    local tabs count lowest highest
    reuse=1 shot "$1"
    lowest=$(lime_count)
    highest=$lowest
    for tabs in 1 2 3 4 5 6; do
        key Tab
        reuse=1 shot "$1"
        count=$(lime_count)
        if ((count >= lowest + 40)); then
            ok "the slider took the focus after $tabs Tab(s): its knob shows $count lime pixels, $lowest without the focus"
            return 0
        fi
        ((count < lowest)) && lowest=$count
        ((count > highest)) && highest=$count
    done
    fail "after 6 Tabs the slider's knob never showed the focus colour (lime pixels below its value box between $lowest and $highest)"
}

# ---------------------------------------------------------------------------------------------
# Conditions polled for while the simulation runs.

trace_grown() { # a blue trace reaching past half the data area
    analyse && ((blue_n > 0)) && ! below "$(fraction_at "$blue_right")" 50
}
spiking_at_top() { # a spike visible, and the newest red segment at the top
    analyse && ((blue_n > 0)) && below "$blue_top" "$(row_of 0)" &&
        near "$red_new_row" "$(row_of 70)" "$tolerance"
}
newest_red_at_zero() {
    analyse && ((red_n > 0)) && near "$red_new_row" "$(row_of 0)" "$tolerance"
}
# The newest point has stopped moving right: the window is full and moves on.
newest_settled() {
    analyse
    local before=$blue_right
    sleep 0.3
    reuse=1 shot "$shot_name"
    analyse
    ((blue_n > 0 && blue_right == before)) && ! below "$(fraction_at "$blue_right")" 50
}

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

begin geometry "client size, designed position, on the screen"
poll 5 settled || fail "the window still moves 5 s after it was shown (frame at ($frame_x,$frame_y))"
placed_at="$client_x,$client_y"
((client_w == client_width && client_h == client_height)) ||
    fail "client area ${client_w}x${client_h}, expected ${client_width}x${client_height}"
ok "client area ${client_w}x${client_h} at ($client_x,$client_y)"
((frame_x == designed_x && frame_y == designed_y)) ||
    fail "window (frame) at ($frame_x,$frame_y), expected the designed position ($designed_x,$designed_y)"
ok "window at the designed position ($frame_x,$frame_y)"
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
poll 2 eval 'reuse=1 shot "$shot_name"; analyse; ((blue_n > 0)) && below "$(fraction_at "$blue_right")" 75' ||
    fail "2 s after Start the blue trace still reaches x=$blue_right ($(fraction_at "$blue_right") % of the width); it was at x=$kept_right before: not cleared ($shot_file)"
cleared_right=$blue_right
ok "right after Start the trace ends at $(fraction_at "$cleared_right") % of the width (it ended at $(fraction_at "$kept_right") % before)"
shot_name=start-continues
shot "$shot_name"
poll 5 eval 'reuse=1 shot "$shot_name"; analyse; ((blue_right > cleared_right + 20))' ||
    fail "the trace did not grow after Start (ends at x=$blue_right) ($shot_file)"
ok "the trace grows: ends at x=$blue_right"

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

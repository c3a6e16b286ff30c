#!/usr/bin/env bash
# The README's picture, taken from the real program: builds it if needed, starts it on a virtual
# X server (Xvfb) with a window manager (openbox), sets the slider to 70 pA, presses Start, opens
# the phase plane (Ctrl+P) and the f-I curve (Ctrl+F), waits until the f-I curve is drawn and a
# spike shows in the chart, and saves the screen, cropped to the windows, as docs/screenshot.png.
#
#   tools/screenshots.sh [BUILD_DIR]      (default: build)
#
# It drives the program with the end-to-end suites' helpers (tests/e2e/lib.sh), on an X server of
# its own, with its settings in a scratch folder: the user's display and settings are left alone.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source tools/generator.sh
root=$(pwd)
out="$root/docs/screenshot.png"

build_dir=${1:-build}
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release || exit 1
fi
cmake --build "$build_dir" --parallel 2 --target rsneuron || exit 1

build=$(cd "$build_dir" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-screenshots.XXXXXX")
shots="$work/shots" # the helpers' own screenshots, to read the chart; removed at the end
mkdir -p "$shots"
suite_start=$SECONDS
source "$root/tests/e2e/lib.sh"

readonly screen_w=1800 screen_h=860

begin desktop "a ${screen_w} x ${screen_h} screen with openbox"
start_desktop "$screen_w" "$screen_h"
exe="$build/app/rsneuron"
[[ -x $exe ]] || fail "no $exe after the build"

begin launch "the program, its window at the default place"
# shellcheck disable=SC2119 # no arguments: no run file to open
launch
poll 5 settled || fail "the window still moves 5 s after it was shown"
placed_at="$client_x,$client_y"
ok "window $win"

begin current "the slider at 70 pA, so that the neuron fires"
give_slider_focus slider-focus
key End
ok "End on the slider"

begin start "Start, then the phase plane (Ctrl+P) and the f-I curve (Ctrl+F)"
click start_button
# find_view TITLE: sets view to the visible window whose title matches TITLE.
find_view() {
    view=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n $view ]]
}
key ctrl+p
poll 10 find_view "^Phase Plane$" || fail "Ctrl+P opened no 'Phase Plane' window"
plane_win=$view
# The views take the focus when they open; the shortcuts are the main window's.
xdotool windowactivate --sync "$win" 2>/dev/null
sleep 0.2
key ctrl+f
poll 10 find_view "^f-I Curve$" || fail "Ctrl+F opened no 'f-I Curve' window"
fi_win=$view
ok "phase plane $plane_win, f-I curve $fi_win"

begin wait "the f-I curve drawn, the phase plane's trail grown, a spike in the chart"
# The initial rate is drawn in orange (draw/fi_view.h).
fi_drawn() {
    timeout 10 import -silent -window "$fi_win" "$work/fi.png" 2>/dev/null &&
        (($("$magick" "$work/fi.png" -alpha set -fuzz 8% +transparent "#FF7F0E" sparse-color:- |
            tr ' ' '\n' | grep -c ,) > 100))
}
poll 30 fi_drawn || fail "no f-I curve within 30 s"
sleep 5 # a few spikes' worth of trail in the phase plane
xdotool windowactivate --sync "$win" 2>/dev/null
sleep 0.3
geometry
main_client="${client_w}x${client_h}+$client_x+$client_y"
# The whole screen, until the main window's chart in it shows a spike at the current's line.
screen_with_spike() {
    timeout 10 import -silent -window root "$work/screen.png" 2>/dev/null &&
        "$magick" "$work/screen.png" -crop "$main_client" +repage "$work/main.png" &&
        shot_file="$work/main.png" spiking_at_top
}
poll 20 screen_with_spike || fail "no spike in the chart within 20 s"
ok "a spike reaches row $blue_top of the chart"

begin picture "the screen, cropped to the windows"
# The union of the three windows' frames, with a margin, within the screen.
left=$screen_w top=$screen_h right=0 bottom=0
for id in "$win" "$plane_win" "$fi_win"; do
    win=$id
    geometry
    ((frame_x < left)) && left=$frame_x
    ((frame_y < top)) && top=$frame_y
    ((frame_x + frame_w > right)) && right=$((frame_x + frame_w))
    ((frame_y + frame_h > bottom)) && bottom=$((frame_y + frame_h))
done
margin=16
left=$((left > margin ? left - margin : 0))
top=$((top > margin ? top - margin : 0))
right=$((right + margin < screen_w ? right + margin : screen_w))
bottom=$((bottom + margin < screen_h ? bottom + margin : screen_h))
crop="$((right - left))x$((bottom - top))+$left+$top"
"$magick" "$work/screen.png" -crop "$crop" +repage -strip "$out" || fail "cropping to $crop failed"
ok "$out: the screen cropped to $crop"

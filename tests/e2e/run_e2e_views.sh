#!/usr/bin/env bash
# End-to-end test of the phase-plane and f-I windows, on a real X server (Xvfb) with a real
# window manager (openbox), the installed program, mouse and keys from xdotool, and checks on
# the pixels of screenshots (ImageMagick). Screenshots stay in BUILD_DIR/e2e-views-shots/.
#
#   tests/e2e/run_e2e_views.sh BUILD_DIR
#
# On screens of 1920 x 1080, 1280 x 800 and 800 x 600, opens both views on a fresh start and checks
# that the main window's and the views' frames lie on the screen and, where the screen has room,
# none over another; views remembered one over the other reopen apart. Then, on 1600 x 1000, opens both views from the chart's context menu, moves the slider and sees the v-nullcline and
# the f-I curve's slider line move, clicks in the plane and sees the neuron's state jump there
# (stopped and running), and checks that the views close with the program and open again at the
# next start when they were open. One line per check; "FAIL [step]: ..." and exit 1 on the first
# that does not hold.
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shots="$build/e2e-views-shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-e2e-views.XXXXXX")
rm -rf "$shots"
mkdir -p "$shots"
suite_start=$SECONDS

# Reporting, processes, tools, the X server and window manager, the installed executable. This
# suite starts the program and takes its screenshots its own way (launch_views, shot_of below).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# ---------------------------------------------------------------------------------------------
# The views as laid out: the plot fills the window less a 6-pixel margin and the status line
# below it; its data area leaves 62 pixels at the left, 16 at the right, 40 above.

readonly margin=6 area_left=62 area_right=16 area_top=40
# Colours of the drawing (draw/phase_plane_view.h, draw/fi_view.h).
readonly v_nullcline="#D62728" u_nullcline="#2CA02C" slider_line="#D62728" initial_rate="#FF7F0E"
# In the main window: the chart's centre (the chart at (-8, 12), 545 x 278), a point on the
# slider's track, the centres of Start, Stop and Exit.
readonly chart_centre=(264 151) slider_knob_x=595
readonly start_centre=(689 23) stop_centre=(689 54) exit_centre=(689 100)

settings="$work/config/rsneuron/rsneuron.conf"

launch_views() {
    : >"$work/app.log"
    mkdir -p -m 700 "$work/runtime"
    (
        cd "$work" || exit 1
        unset QT_QPA_PLATFORM
        export XDG_RUNTIME_DIR="$work/runtime"
        export XDG_CONFIG_HOME="$work/config"
        export QT_LOGGING_RULES="rsneuron.placement.debug=true"
        [[ -n ${ASAN_OPTIONS+set} ]] && export ASAN_OPTIONS="$app_asan_options"
        exec "$exe"
    ) >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    poll 15 eval 'main_win=$(window_named "^Regular Spiking") || ! running'
    [[ -n ${main_win-} ]] || fail "no main window within 15 s"
    poll 10 eval 'xprop -id "$main_win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' ||
        fail "the window manager did not frame the main window"
    sleep 0.5
}

# window_named REGEX: the id of the visible window whose title matches.
window_named() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n $id ]] && echo "$id"
}

# client WINDOW: sets cx, cy, cw, ch (the client area on the screen).
client() {
    local info
    info=$(xwininfo -id "$1") || fail "xwininfo cannot read window $1"
    cx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    cy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    cw=$(sed -n 's/.*Width: *//p' <<<"$info")
    ch=$(sed -n 's/.*Height: *//p' <<<"$info")
}

# click_in WINDOW X Y [BUTTON]: a click at client pixel (X, Y).
click_in() {
    client "$1"
    # No --sync: it waits for ever when the pointer is already there.
    xdotool mousemove "$((cx + $2))" "$((cy + $3))" sleep 0.1 click "${4:-1}"
    sleep 0.2
}

shot_number=0
# shot_of WINDOW NAME: a screenshot of the client area as e2e-views-shots/NN-NAME.png; sets shot_file.
shot_of() {
    shot_number=$((shot_number + 1))
    shot_file=$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$2")
    running || { wait_exit 1; fail "the program ended unasked (exit code $exit_code)"; }
    timeout 10 import -silent -window "$1" "$shot_file" 2>"$work/import.log" ||
        fail "screenshot failed: $(tail -n 1 "$work/import.log")"
}

# like COLOUR X Y W H: "x y" of the pixels of the rectangle of shot_file within 8 % of COLOUR.
like() {
    "$magick" "$shot_file" -crop "$4x$5+$2+$3" +repage -alpha set -fuzz 8% +transparent "$1" \
        "sparse-color:$work/like.txt"
    sparse_xy "" "$work/like.txt" "$2" "$3" | awk '{ print $1, $2 }'
}

# open_from_menu KEY TITLE: the chart's context menu, then the entry's underlined letter KEY; the
# window titled TITLE appears. Sets view.
open_from_menu() {
    click_in "$main_win" "${chart_centre[@]}" 3
    sleep 0.3
    xdotool key "$1"
    view=""
    wanted=$2
    poll 10 eval 'view=$(window_named "$wanted")' || fail "the menu's entry $1 did not open '$2'"
    poll 10 eval 'xprop -id "$view" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' ||
        fail "the window manager did not frame '$2'"
    sleep 0.5
    ok "entry $1 of the chart's menu opened '$2' (window $view)"
}

# nullcline_rows COLOUR: the lowest row of COLOUR in the column through the plane's data area at
# 17 % of its width: about -57 mV in the default view, where the v-nullcline's left branch lies
# within the view at 10 pA and at 70 pA.
nullcline_rows() {
    local x=$((margin + area_left + (cw - 2 * margin - area_left - area_right) * 17 / 100))
    like "$1" "$x" "$((margin + area_top + 1))" 1 "$((ch - 2 * margin - area_top - 60))" |
        awk 'NR == 1 || $2 > max { max = $2 } END { print max + 0 }'
}

# slider_column: the column of the f-I window's red slider line in its data area.
slider_column() {
    like "$slider_line" "$((margin + area_left + 1))" "$((margin + area_top + 20))" \
        "$((cw - 2 * margin - area_left - area_right - 2))" 40 |
        awk '{ n[$1]++ } END { best = -1; for (x in n) if (n[x] > 30 && (best < 0 || n[x] > n[best])) best = x; print best }'
}

# frame_of WINDOW: sets frame (x y w h of the window manager's frame around the client area) and
# margins (left right top bottom).
frame_of() {
    client "$1"
    margins=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')
    local left right top bottom
    read -r left right top bottom <<<"$margins"
    frame="$((cx - left)) $((cy - top)) $((cw + left + right)) $((ch + top + bottom))"
}

# frames_settled WINDOW...: the frames of the windows, the same twice 0.5 s apart; sets frames.
frames_settled() {
    local id before=""
    for id in "$@"; do
        frame_of "$id"
        before+="$frame;"
    done
    sleep 0.5
    frames=""
    for id in "$@"; do
        frame_of "$id"
        frames+="$frame;"
    done
    [[ $frames == "$before" ]]
}

# check_layout WIDTH HEIGHT apart|on-screen: the main window's and both views' frames, as the
# program placed them: wholly on the screen, and with "apart" none over another.
check_layout() {
    local width=$1 height=$2 names=("main window" "phase plane" "f-I curve") i j
    local -a x y w h
    poll 10 frames_settled "$main_win" "$plane_win" "$fi_win" ||
        fail "the windows still move 10 s after the views opened: $frames"
    IFS=';' read -r -a rects <<<"${frames%;}"
    for i in 0 1 2; do
        read -r "x[$i]" "y[$i]" "w[$i]" "h[$i]" <<<"${rects[i]}"
        ((x[i] >= 0 && y[i] >= 0 && x[i] + w[i] <= width && y[i] + h[i] <= height)) ||
            fail "the ${names[i]}'s frame ${w[i]}x${h[i]} at (${x[i]},${y[i]}) is not wholly on the ${width}x$height screen"
    done
    ok "all three frames lie on the ${width}x$height screen: ${frames%;} (x y w h)"
    [[ $3 == apart ]] || return 0
    for i in 0 1; do
        for j in $(seq $((i + 1)) 2); do
            ((x[i] + w[i] <= x[j] || x[j] + w[j] <= x[i] || y[i] + h[i] <= y[j] || y[j] + h[j] <= y[i])) ||
                fail "the ${names[i]}'s frame (${rects[i]}) overlaps the ${names[j]}'s (${rects[j]})"
        done
    done
    ok "no frame overlaps another"
}

# check_all WIDTH HEIGHT apart|on-screen: as check_layout, for the main window and every window
# in the arrays all_wins and all_names.
check_all() {
    local width=$1 height=$2 n=${#all_wins[@]} i j
    local -a x y w h
    poll 10 frames_settled "${all_wins[@]}" || fail "the windows still move 10 s after opening: $frames"
    IFS=';' read -r -a rects <<<"${frames%;}"
    for ((i = 0; i < n; i++)); do
        read -r "x[$i]" "y[$i]" "w[$i]" "h[$i]" <<<"${rects[i]}"
        ((x[i] >= 0 && y[i] >= 0 && x[i] + w[i] <= width && y[i] + h[i] <= height)) ||
            fail "the ${all_names[i]}'s frame ${w[i]}x${h[i]} at (${x[i]},${y[i]}) is not wholly on the ${width}x$height screen"
    done
    ok "all $n frames lie on the ${width}x$height screen: ${frames%;} (x y w h)"
    [[ $3 == apart ]] || return 0
    for ((i = 0; i < n; i++)); do
        for ((j = i + 1; j < n; j++)); do
            ((x[i] + w[i] <= x[j] || x[j] + w[j] <= x[i] || y[i] + h[i] <= y[j] || y[j] + h[j] <= y[i])) ||
                fail "the ${all_names[i]}'s frame (${rects[i]}) overlaps the ${all_names[j]}'s (${rects[j]})"
        done
    done
    ok "no frame overlaps another"
}

# =============================================================================================
# Where the program puts its windows: on screens of three sizes, a fresh start (no remembered
# places) opens the phase plane and then the f-I curve from the chart's menu.

for screen_size in "1920 1080 apart" "1280 800 apart" "800 600 on-screen"; do
    read -r width height expect <<<"$screen_size"
    begin layout "both views opened on a ${width}x$height screen"
    start_desktop "$width" "$height"
    [[ -n ${exe-} ]] || find_executable
    rm -rf "$work/config"
    launch_views
    open_from_menu n "^Phase Plane$"
    plane_win=$view
    open_from_menu i "^f-I Curve$"
    fi_win=$view
    check_layout "$width" "$height" "$expect"
    ok "openbox's frame margins (left right top bottom): $margins"
    wmctrl -ic "$main_win"
    wait_exit 10
    [[ $exit_code == 0 ]] || fail "the program did not end with code 0 (${exit_code:-still running})"
    stop_desktop
done

# ---------------------------------------------------------------------------------------------
# The Bifurcation, Protocol and Neuron windows too, each from its shortcut, on a 1920 x 1080
# screen: the three plots open clear of each other and of the main window, and no view covers
# the main window.

begin all-views "five views opened one after the other on a 1920x1080 screen"
start_desktop 1920 1080
rm -rf "$work/config"
launch_views
all_wins=("$main_win")
all_names=("main window")
for entry in "p Phase Plane" "f f-I Curve" "b Bifurcation" "t Protocol" "n Neuron"; do
    read -r key title <<<"$entry"
    xdotool windowactivate --sync "$main_win" key "ctrl+$key"
    poll 10 eval 'view=$(window_named "^$title")' || fail "Ctrl+$key did not open '$title'"
    poll 10 eval 'xprop -id "$view" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' ||
        fail "the window manager did not frame '$title'"
    sleep 0.5
    all_wins+=("$view")
    all_names+=("$title window")
done
check_all 1920 1080 on-screen
IFS=';' read -r -a rects <<<"${frames%;}"
read -r mx my mw mh <<<"${rects[0]}"
for ((i = 1; i < ${#rects[@]}; i++)); do
    read -r vx vy vw vh <<<"${rects[i]}"
    ((vx + vw <= mx || mx + mw <= vx || vy + vh <= my || my + mh <= vy)) ||
        fail "the ${all_names[i]}'s frame (${rects[i]}) covers the main window's (${rects[0]})"
done
ok "no view covers the main window"
# The three plots, opened first, lie apart from each other and from the main window.
all_wins=("${all_wins[@]:0:4}")
all_names=("${all_names[@]:0:4}")
check_all 1920 1080 apart
wmctrl -ic "$main_win"
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program did not end with code 0 (${exit_code:-still running})"
stop_desktop

# ---------------------------------------------------------------------------------------------
# Views reopened at a start from places remembered one over the other (and over the main
# window's) open apart on a screen with room for them.

begin restore "views remembered piled on each other reopen apart"
start_desktop 1920 1080
rm -rf "$work/config"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<'CONF'
[views]
phasePlane\open=true
phasePlane\frame=@Rect(990 440 722 625)
phasePlane\client=@Rect(991 460 720 600)
fiCurve\open=true
fiCurve\frame=@Rect(1000 450 722 585)
fiCurve\client=@Rect(1001 470 720 560)
CONF
launch_views
poll 15 eval 'plane_win=$(window_named "^Phase Plane$") && fi_win=$(window_named "^f-I Curve$")' ||
    fail "the remembered views did not open at the start"
check_layout 1920 1080 apart
wmctrl -ic "$main_win"
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program did not end with code 0 (${exit_code:-still running})"
grep -q "frame=@Rect" "$settings" || fail "the views' frames are not kept: $(cat "$settings")"
! grep -q "geometry=" "$settings" || fail "Qt's own geometry record is still kept: $(cat "$settings")"
ok "the views' frames are kept in the settings, as frame and client rectangles"
stop_desktop

# ---------------------------------------------------------------------------------------------

begin desktop "a 1600 x 1000 screen with openbox, the installed program"
start_desktop 1600 1000
rm -rf "$work/config"
launch_views
ok "main window $main_win"

begin open "both views from the chart's context menu"
open_from_menu n "^Phase Plane$"
plane_win=$view
open_from_menu i "^f-I Curve$"
fi_win=$view
check_layout 1600 1000 apart
# Moved by hand to where the checks below expect them.
xdotool windowmove "$plane_win" 0 0 windowsize "$plane_win" 720 600
xdotool windowmove "$fi_win" 740 0 windowsize "$fi_win" 840 400
sleep 1
client "$plane_win"
((cw >= 320 && ch >= 240)) || fail "the phase plane's client area is ${cw}x$ch"
ok "phase plane ${cw}x$ch, f-I curve window open"

begin fi-curve "the f-I curve is computed off the GUI thread and drawn"
client "$fi_win"
poll 20 eval 'shot_of "$fi_win" fi-curve; [[ $(like "$initial_rate" 0 0 "$cw" "$ch" | wc -l) -gt 100 ]]' ||
    fail "no initial-rate curve in the f-I window within 20 s ($shot_file)"
fi_before=$(slider_column)
# The current axis shows 0..70 pA and 1 % of that beyond each end.
column_of() { calc "$margin + $area_left + ($cw - 2 * $margin - $area_left - $area_right - 1) * ($1 + 0.7) / 71.4"; }
expected=$(column_of 10)
near "$fi_before" "$expected" 3 || fail "the slider line at column $fi_before, expected $expected (10 pA)"
ok "the curve is drawn; the slider line at column $fi_before for 10 pA"

begin slider "End on the slider: 70 pA; the v-nullcline and the f-I slider line follow"
client "$plane_win"
shot_of "$plane_win" plane-10pA
row_before=$(nullcline_rows "$v_nullcline")
green_before=$(nullcline_rows "$u_nullcline")
((row_before > 0)) || fail "no v-nullcline in the plane's column ($shot_file)"
click_in "$main_win" "$slider_knob_x" 150
xdotool key End
sleep 0.5
client "$plane_win"
shot_of "$plane_win" plane-70pA
row_after=$(nullcline_rows "$v_nullcline")
green_after=$(nullcline_rows "$u_nullcline")
((row_after > 0 && row_after < row_before - 20)) ||
    fail "the v-nullcline's low branch at row $row_after after 70 pA, at $row_before for 10 pA: it did not move up"
near "$green_after" "$green_before" 1 || fail "the u-nullcline moved from row $green_before to $green_after"
ok "v-nullcline from row $row_before up to $row_after; the u-nullcline stays at row $green_after"
client "$fi_win"
shot_of "$fi_win" fi-70pA
fi_after=$(slider_column)
expected=$(column_of 70)
near "$fi_after" "$expected" 3 || fail "the slider line at column $fi_after after 70 pA, expected $expected"
ok "the f-I slider line moved from column $fi_before to $fi_after"

begin place "a click in the plane puts the neuron there, stopped and running"
client "$plane_win"
plot_w=$((cw - 2 * margin))
px=$((margin + area_left + (plot_w - area_left - area_right) * 3 / 10))
py=$((margin + area_top + 60))
shot_of "$plane_win" before-click
[[ $(like "#000000" "$px" "$py" 1 1 | wc -l) -eq 0 ]] || fail "the plane is black at ($px, $py) before the click"
click_in "$plane_win" "$px" "$py"
sleep 0.3
shot_of "$plane_win" after-click
[[ $(like "#000000" "$((px - 1))" "$((py - 1))" 3 3 | wc -l) -ge 8 ]] ||
    fail "no state dot at the click ($px, $py) ($shot_file)"
ok "stopped: the state dot is at the click ($px, $py)"
click_in "$main_win" "${start_centre[@]}"
sleep 1
qx=$((margin + area_left + (plot_w - area_left - area_right) * 6 / 10))
qy=$((margin + area_top + 40))
click_in "$plane_win" "$qx" "$qy"
shot_of "$plane_win" running-click
# The trail starts at the click (it fades with age, so: bluish rather than its full colour).
trail=$("$magick" "$shot_file" -crop "9x9+$((qx - 4))+$((qy - 4))" +repage -fx "(b - r) > 0.15" \
    -format "%[fx:round(mean * w * h)]" info:)
((trail >= 2)) || fail "running: no trail from the click ($qx, $qy) ($shot_file)"
ok "running: the state jumped to the click ($qx, $qy); $trail pixels of the trail leave from it"
click_in "$main_win" "${stop_centre[@]}"

begin remember "the views close with the program and open again at the next start"
click_in "$main_win" "${exit_centre[@]}"
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program did not end with code 0 after Exit (${exit_code:-still running})"
for title in "^Phase Plane$" "^f-I Curve$"; do
    ! window_named "$title" >/dev/null || fail "'$title' is still shown after the program ended"
done
grep -q "open=true" "$settings" || fail "the settings do not record the open views: $(cat "$settings" 2>&1)"
launch_views
poll 10 eval 'window_named "^Phase Plane$" >/dev/null && window_named "^f-I Curve$" >/dev/null' ||
    fail "the views did not open again at the start"
ok "both views open again at the start"
wmctrl -c "Phase Plane"
poll 5 eval '! window_named "^Phase Plane$" >/dev/null' || fail "the phase plane did not close"
click_in "$main_win" "${exit_centre[@]}"
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program did not end with code 0 (${exit_code:-still running})"
launch_views
poll 10 eval 'window_named "^f-I Curve$" >/dev/null' || fail "the f-I curve did not open again"
sleep 1
! window_named "^Phase Plane$" >/dev/null || fail "the phase plane opened again though it was closed"
ok "only the view left open opens again"
wmctrl -c "Regular Spiking" # the window manager's close command
wait_exit 10
[[ $exit_code == 0 ]] || fail "the program did not end with code 0 (${exit_code:-still running})"
stop_desktop
ok "all checks passed in $((SECONDS - suite_start)) s"

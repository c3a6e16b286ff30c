# Helpers of the end-to-end suites, sourced by run_e2e.sh and run_a11y.sh after they set `build`
# (the build tree), `shots` (where screenshots go) and `work` (a scratch directory): the window's
# default geometry, reporting, process tracking, the X server and window manager, starting the
# program, input, screenshots and what they show.

# ---------------------------------------------------------------------------------------------
# The window's default size and place, in client pixels.

readonly client_width=772 client_height=324
readonly default_x=1000 default_y=457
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
# Reporting.

step="setup"
begin() {
    step=$1
    echo "--- [$step] $2 (at $((SECONDS - suite_start)) s)"
}
ok() { echo "ok   [$step]: $*"; }
fail() {
    echo "FAIL [$step]: $*" >&2
    # The whole screen as it was, with any window the program opened besides its own.
    if [[ -n ${xvfb_pid-} ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        timeout 10 import -silent -window root "$shots/failure-screen.png" 2>/dev/null &&
            echo "     the screen at the failure: $shots/failure-screen.png" >&2
        wmctrl -l 2>/dev/null | sed "s/^/     window: /" >&2
    fi
    if [[ -s "$work/app.log" ]]; then
        echo "---- the program's output:" >&2
        cat "$work/app.log" >&2
    fi
    exit 1
}

# ---------------------------------------------------------------------------------------------
# Processes: every one this script starts is recorded and ended by its id.

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"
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


calc() { awk "BEGIN { printf \"%.1f\", $1 }"; }
# The pixel row of a value on the Y axis (mV, or pA for the current), and back.
row_of() { calc "$area_y + ($area_h - 1) * ($y_high - ($1)) / ($y_high - $y_low)"; }
value_at_row() { calc "$y_high - (($1) - $area_y) * ($y_high - $y_low) / ($area_h - 1)"; }
# The pixel column at a fraction of the X range, and back.
column_at() { calc "$area_x + ($area_w - 1) * ($1)"; }
fraction_at() { calc "100 * (($1) - $area_x) / ($area_w - 1)"; }
# near A B TOL: |A - B| <= TOL.
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
# below A B: A < B.
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# ---------------------------------------------------------------------------------------------
# The X server, the window manager and the program.

# start_desktop WIDTH HEIGHT: a fresh Xvfb on a display it picks itself, with openbox on it.
start_desktop() {
    local width=$1 height=$2
    : >"$work/display"
    Xvfb -displayfd 7 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
        7>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    poll 10 test -s "$work/display" ||
        fail "Xvfb did not report a display within 10 s: $(tail -n 3 "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    poll 10 eval 'wmctrl -m >/dev/null 2>&1' ||
        fail "openbox did not answer wmctrl -m within 10 s on $DISPLAY: $(tail -n 3 "$work/openbox.log")"
    ok "Xvfb ${width}x${height} on $DISPLAY, window manager: $(wmctrl -m | sed -n 's/^Name: //p')"
}

stop_desktop() {
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
}

# The executable in the installed layout; the build tree's when the install puts none there.
# Each suite installs to a prefix of its own, as two suites run at once.
find_executable() {
    local prefix="$build/e2e-prefix-$(basename "$0" .sh)"
    rm -rf "$prefix"
    local installed=no
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 && installed=yes
    if [[ -x "$prefix/bin/rsneuron" ]]; then
        exe="$prefix/bin/rsneuron"
        ok "installed to $prefix; starting $exe"
    elif [[ -x "$build/app/rsneuron" ]]; then
        exe="$build/app/rsneuron"
        local why="the install rules put no bin/rsneuron there"
        [[ $installed == yes ]] || why="cmake --install failed: $(tail -n 1 "$work/install.log")"
        echo "NOTE [$step]: no $prefix/bin/rsneuron ($why); starting the build tree's $exe instead"
    else
        fail "no executable: neither $prefix/bin/rsneuron nor $build/app/rsneuron exists (build first)"
    fi
}

# Under AddressSanitizer with strict_string_checks the program cannot start on X: the check
# reports libxkbcommon-x11 (called by Qt's X connection) for a strndup() of an atom name that is
# not NUL-terminated, which strndup() allows. Only that one option is turned off for the program;
# the other sanitizer settings, the leak check at exit among them, stay as given.
app_asan_options=${ASAN_OPTIONS-}
if [[ $app_asan_options == *strict_string_checks=1* ]]; then
    app_asan_options=${app_asan_options//strict_string_checks=1/strict_string_checks=0}
    echo "NOTE: the program runs with ASAN_OPTIONS=$app_asan_options (strict_string_checks off)"
fi

# launch [ARGUMENT...]: starts the program as a user would (with the arguments, such as a file to
# open) and finds its window; sets app_pid and win.
launch() {
    : >"$work/app.log"
    mkdir -p -m 700 "$work/runtime"
    (
        cd "$work" || exit 1
        unset QT_QPA_PLATFORM
        export XDG_RUNTIME_DIR="$work/runtime"
        export XDG_CONFIG_HOME="$work/config" # its settings stay out of the user's
        export QT_LOGGING_RULES="rsneuron.placement.debug=true" # in the output shown on a failure
        [[ -n ${ASAN_OPTIONS+set} ]] && export ASAN_OPTIONS="$app_asan_options"
        exec "$exe" "$@"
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

# running: the program has not ended (an ended child that is not yet reaped is a zombie, "Z").
running() {
    [[ -r /proc/$app_pid/stat && $(awk "{ print \$3 }" "/proc/$app_pid/stat" 2>/dev/null) != Z ]]
}

# wait_exit SECONDS: waits for the program to end; sets exit_code (empty while it still runs).
wait_exit() {
    exit_code=""
    if poll "$1" eval "! running"; then
        wait "$app_pid"
        exit_code=$?
        forget_pid "$app_pid"
    fi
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

# sparse_xy TAG FILE X Y: "TAG x y" for each pixel of a sparse-color list of a crop at (X, Y).
sparse_xy() {
    tr " " "\n" <"$2" | awk -F, -v tag="$1" -v ox="$3" -v oy="$4" 'NF >= 3 { print tag, $1 + ox, $2 + oy }'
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


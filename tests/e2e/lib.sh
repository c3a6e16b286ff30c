# Helpers shared by the end-to-end suites (sourced, after tools/processes.sh). They expect the
# suite to set: build (the build tree), work (a scratch folder), shots (where screenshots go),
# magick (ImageMagick's convert), and to record every process it starts in pids.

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
# Arithmetic on decimals.

calc() { awk "BEGIN { printf \"%.1f\", $1 }"; }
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
find_executable() {
    local prefix="$build/e2e-prefix"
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

# sparse_xy TAG FILE X Y: "TAG x y" for each pixel of a sparse-color list of a crop at (X, Y).
sparse_xy() {
    tr " " "\n" <"$2" | awk -F, -v tag="$1" -v ox="$3" -v oy="$4" 'NF >= 3 { print tag, $1 + ox, $2 + oy }'
}

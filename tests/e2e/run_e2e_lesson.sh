#!/usr/bin/env bash
# End-to-end test of lessons, on a real X server (Xvfb) with a real window manager (openbox), the
# installed program and keys from xdotool: a lesson opened with the keyboard alone (the chart's
# menu, Lessons, Open Lesson…, the file typed into the dialog), its page set up (the Lesson
# window shows it), a run begun and resumed with the keys of Single Step and Pause, and its task
# met (the page's progress kept in the settings); then `rsneuron LESSON` opens on that lesson,
# on the page shown last, and a copy under another name is known as a lesson by its first line.
# Then the first built-in lesson, chosen from the Lessons submenu: a run at the page's current
# misses its tasks and the same run moved on to about 40 pA meets them, in the window (the
# progress kept) and as saved runs checked by rsneuron-sim --check.
# Screenshots stay in BUILD_DIR/e2e-lesson-shots/ on a failure.
#
#   tests/e2e/run_e2e_lesson.sh BUILD_DIR
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shots="$build/e2e-lesson-shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-e2e-lesson.XXXXXX")
rm -rf "$shots"
mkdir -p "$shots"
suite_start=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

settings="$work/config/rsneuron/rsneuron.conf"
lesson="$work/keys.lesson"
# One page at 70 pA, well above the threshold current of the regular-spiking neuron (51.4 pA):
# a run fires within its first 100 ms. The second page is where the next start takes up.
cat >"$lesson" <<'LESSON'
rsneuron-lesson,1
title,By the keys
page,Fire it
cell,rs
current,70
task,spikes,>=,2,Make the neuron fire twice
page,Rest again
current,0
task,steps,>=,10,Run for 10 ms
LESSON

# lesson_window [PAGE]: the id of the Lesson window, by its title (on that page, 1 or 2).
lesson_window() {
    xdotool search --onlyvisible --name "^Lesson: By the keys \\(page ${1:-[12]} of 2\\)" 2>/dev/null |
        head -n 1
}

begin keyboard "a lesson opened and its task met with the keyboard alone"
start_desktop 1600 1000
find_executable
rm -rf "$work/config"
launch
xdotool windowactivate --sync "$win" 2>/dev/null
sleep 0.3
key shift+F10 # the chart's menu
key o         # Lessons
key o         # Open Lesson…
dialog=""
poll 10 eval 'dialog=$(xdotool search --onlyvisible --name "^Open Lesson" 2>/dev/null | head -n 1); [[ -n $dialog ]]' ||
    fail "Shift+F10, O, O opened no Open Lesson dialog"
ok "Shift+F10, O, O opened the Open Lesson dialog"
sleep 0.5
xdotool type --delay 20 "$lesson"
key Return
panel=""
poll 10 eval 'panel=$(lesson_window 1); [[ -n $panel ]]' ||
    fail "the lesson typed into the dialog opened no Lesson window on its first page"
ok "the Lesson window shows 'By the keys' (window $panel)"

# The run, begun by a single step and resumed by the Pause key, in the main window.
xdotool windowactivate --sync "$win" 2>/dev/null
sleep 0.3
key ctrl+period
key Pause
poll 10 eval 'grep -q "done=0" "$settings" 2>/dev/null' ||
    fail "the task was not met within 10 s of the run: $(cat "$settings" 2>/dev/null)"
ok "the page's task was met on the live run, and kept: $(grep -o 'done=0' "$settings")"

# Next, by its key in the Lesson window: the second page is the one shown last.
xdotool windowactivate --sync "$panel" 2>/dev/null
sleep 0.3
key alt+n
poll 5 eval '[[ -n $(lesson_window 2) ]]' || fail "Alt+N did not show the second page"
ok "Alt+N showed the second page"
xdotool windowactivate --sync "$win" 2>/dev/null
xdotool key alt+F4
wait_exit 10
[[ -n $exit_code ]] || fail "the program did not end on Alt+F4"

begin argument "rsneuron LESSON opens on the lesson's page shown last"
launch "$lesson"
panel=""
poll 10 eval 'panel=$(lesson_window 2); [[ -n $panel ]]' ||
    fail "rsneuron $lesson opened no Lesson window on page 2: $(wmctrl -l)"
ok "rsneuron LESSON opened the Lesson window on page 2, the page shown last"
[[ -z $(grep -i "error" "$work/app.log") ]] || fail "the program reported: $(cat "$work/app.log")"
xdotool windowactivate --sync "$win" 2>/dev/null
xdotool key alt+F4
wait_exit 10
[[ -n $exit_code ]] || fail "the program did not end on Alt+F4"

begin header "a lesson under another name is known by its first line"
cp "$lesson" "$work/keys.txt"
launch "$work/keys.txt"
panel=""
poll 10 eval 'panel=$(lesson_window 1); [[ -n $panel ]]' ||
    fail "rsneuron keys.txt opened no Lesson window on page 1: $(wmctrl -l)"
ok "rsneuron keys.txt (first line rsneuron-lesson,1) opened the Lesson window on its first page"
xdotool windowactivate --sync "$win" 2>/dev/null
xdotool key alt+F4
wait_exit 10
[[ -n $exit_code ]] || fail "the program did not end on Alt+F4"

# A built-in lesson's first page asks for a current between 20 and 50 pA, no spike and a
# potential settled above -59 mV (at 40 pA the neuron rests near -55.5 mV: 0.7 x (x - 20) +
# 40 = -2 x, x = v + 60). The page sets 0 pA: a run there misses it; the same run with the
# slider moved to about 40 pA meets it. Both runs, saved, get the same verdict from
# rsneuron-sim --check as in the window.
builtin_lesson="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../lesson/builtin" && pwd)/01-rest.lesson"
sim="$build/cli/rsneuron-sim"
builtin_window() {
    xdotool search --onlyvisible --name "^Lesson: Rest, and the current that ends it \\(page 1 of" \
        2>/dev/null | head -n 1
}
# save_run FILE: Ctrl+S in the main window, the file typed into the Save Run dialog.
save_run() {
    xdotool windowactivate --sync "$win" 2>/dev/null
    key ctrl+s
    local dialog=""
    poll 10 eval 'dialog=$(xdotool search --onlyvisible --name "^Save Run\$" 2>/dev/null | head -n 1); [[ -n $dialog ]]' ||
        fail "Ctrl+S opened no 'Save Run' dialog"
    sleep 0.5
    key ctrl+a
    xdotool type --delay 5 -- "$1"
    key Return
    poll 10 test -s "$1" || fail "no run file $1"
    cp "$1" "$shots/"
}
# verdict RUN EXPECTED_EXIT: rsneuron-sim --check on the built-in lesson.
verdict() {
    local code=0
    "$sim" --check "$builtin_lesson" "$1" >"$work/verdict.txt" 2>&1 || code=$?
    ((code == $2)) ||
        fail "rsneuron-sim --check gave exit $code for $(basename "$1"), expected $2: $(tr '\n' ' ' <"$work/verdict.txt")"
    ok "rsneuron-sim --check: exit $code for $(basename "$1"): $(grep -c '^met' "$work/verdict.txt") task(s) met, $(grep -c '^not met' "$work/verdict.txt") not"
}

begin builtin "a built-in lesson from the Lessons submenu: a run that misses its page, then one that meets it"
rm -rf "$work/config"
launch
xdotool windowactivate --sync "$win" 2>/dev/null
sleep 0.3
key shift+F10 # the chart's menu
key o         # Lessons, its first entry chosen
key Return    # the first built-in lesson
panel=""
poll 10 eval 'panel=$(builtin_window); [[ -n $panel ]]' ||
    fail "Shift+F10, O, Return opened no Lesson window on the first built-in lesson: $(wmctrl -l)"
ok "Shift+F10, O, Return opened the first built-in lesson"
xdotool windowactivate --sync "$win" 2>/dev/null
sleep 0.3
key ctrl+period # a single step begins the run, paused
key Pause       # and it goes on
sleep 1.5
key Pause
grep -q "done=" "$settings" 2>/dev/null &&
    fail "the page was met at the page's 0 pA: $(cat "$settings")"
ok "at the page's 0 pA the page is not met"
save_run "$work/miss.rsnrun"
verdict "$work/miss.rsnrun" 3

# About 40 pA: the top of the slider (70 pA) and 43 pages of 10 positions down, position 570.
give_slider_focus builtin-slider
key End
for _ in $(seq 43); do xdotool key Page_Down; done
sleep 0.3
key Pause
poll 15 eval 'grep -q "done=0" "$settings" 2>/dev/null' ||
    fail "the page was not met at about 40 pA within 15 s: $(cat "$settings" 2>/dev/null)"
ok "at about 40 pA the page's tasks were met on the live run, and kept"
key Pause
save_run "$work/meet.rsnrun"
grep -q "^current,[0-9]*,39.9" "$work/meet.rsnrun" ||
    fail "the kept run does not move to 39.9 pA: $(grep '^current' "$work/meet.rsnrun" | tr '\n' ' ')"
verdict "$work/meet.rsnrun" 0
stop_desktop
echo "e2e lesson: every check passed in $((SECONDS - suite_start)) s"

#!/usr/bin/env bash
# End-to-end test of lessons, on a real X server (Xvfb) with a real window manager (openbox), the
# installed program and keys from xdotool: a lesson opened with the keyboard alone (the chart's
# menu, Lessons, Open Lesson…, the file typed into the dialog), its page set up (the Lesson
# window shows it), a run begun and resumed with the keys of Single Step and Pause, and its task
# met (the page's progress kept in the settings); then `rsneuron LESSON` opens on that lesson,
# on the page shown last, and a copy under another name is known as a lesson by its first line.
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
stop_desktop
echo "e2e lesson: every check passed in $((SECONDS - suite_start)) s"

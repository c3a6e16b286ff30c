#!/usr/bin/env bash
# Runs a fuzz target (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; built by
# CMakeLists.txt beside this script) for a bounded time, from a corpus of seeds written here.
#   run_fuzz.sh FUZZ_BUILD_DIR WORK_DIR SECONDS [TARGET]
# TARGET: options (the simulator's argument parsing, the default), run_file (the run-file
# and protocol-file readers) or lesson (the lesson-file reader); its program is
# FUZZ_BUILD_DIR/fuzz_TARGET.
set -euo pipefail
fuzz_build_dir=$1
work_dir=$2
seconds=${3:-30}
target=${4:-options}
mkdir -p "$work_dir/corpus-$target"
corpus=$work_dir/corpus-$target
case $target in
options)
    # Seeds: the documented options, as NUL-separated argument lists.
    printf -- '--current\0' > "$corpus/seed-current"
    printf -- '--current\0''70\0--steps\0''1000\0--summary' > "$corpus/seed-summary"
    printf -- '--position\0''143\0--fi' > "$corpus/seed-position"
    printf -- '--every-position\0--steps\0''3' > "$corpus/seed-every"
    printf -- '--v0\0''30\0--u0\0''-1e-50\0--png\0out.png' > "$corpus/seed-state"
    printf -- '--replay\0run.rsnrun\0--summary' > "$corpus/seed-replay"
    printf -- '--png\0out.png\0--view\0phase' > "$corpus/seed-view"
    printf -- '--cell\0lts\0--param\0c=-50\0--position\0''500' > "$corpus/seed-cell"
    printf -- '--param\0u_max=inf\0--param\0tau=0.5\0--fi' > "$corpus/seed-param"
    printf -- '--check\0lesson.txt\0run.rsnrun' > "$corpus/seed-check"
    ;;
run_file)
    # Seeds: a run with every kind of record, a comment and CR LF line ends.
    printf 'rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10.010001\ncurrent,184,63\nend,600\n' \
        > "$corpus/seed-run"
    printf '# x\r\nrsneuron-run,1\r\nstate,1,-60,0\r\ncurrent,1,0\r\nstate,5,30,-1e-45\r\nend,9' \
        > "$corpus/seed-state"
    # Version 2: a neuron with every parameter, and a change of the neuron during the run.
    neuron() { # neuron STEP KEY FORM C k vr vt vpeak a b c d tau vpeak_u c_u u_max vb b_above
        printf 'neuron,%s,%s,%s\n' "$1" "$2" "$3"
        shift 3
        for name in C k vr vt vpeak a b c d tau vpeak_u c_u u_max vb b_above; do
            printf 'parameter,%s,%s\n' "$name" "$1"
            shift
        done
    }
    { printf 'rsneuron-run,2\n'
      neuron 1 lts linear 100 1 -56 -42 40 0.03 8 -53 20 1 -0.1 0.04 670 0 0
      printf 'state,1,-56,0\ncurrent,1,100\n'
      neuron 300 fs cubic 20 1 -55 -40 25 0.2 0.025 -45 0 0.25 0 0 inf -55 0
      printf 'current,500,300\nend,900\n'; } > "$corpus/seed-neuron"
    { printf '# by hand\r\nrsneuron-run,2\r\n'
      neuron 1 tc switching 200 1.6 -60 -50 35 0.01 15 -60 10 1 0.1 -0.1 inf -65 0
      printf 'state,1,-60,0\r\ncurrent,1,-1200\r\nstate,7,-80,3\r\nend,9'; } \
        > "$corpus/seed-neuron-crlf"
    # Protocols: the run's from step 1 after its neuron, and changes of it during the run.
    { printf 'rsneuron-run,2\n'
      neuron 1 tc switching 200 1.6 -60 -50 35 0.01 15 -60 10 1 0.1 -0.1 inf -65 0
      printf 'pulse,100,120,-1200\nnoise,0,600,5.5,7\nstate,1,-60,0\ncurrent,1,0\n'
      printf 'protocol,300\ntrain,300,5,20,4,300\nsine,300,200,20,8,90\nramp,310,50,0,100\n'
      printf 'current,300,50\nprotocol,500\nend,600\n'; } > "$corpus/seed-protocol"
    { printf 'rsneuron-run,2\r\n'
      neuron 1 rs linear 100 0.7 -60 -40 35 0.03 -2 -50 100 1 0 0 inf 0 0
      printf 'state,1,-60,0\r\ncurrent,1,70\r\nprotocol,2\r\nsine,0,9,1e-45,1000,359.9\r\n'
      printf 'end,9'; } > "$corpus/seed-protocol-crlf"
    # Version 3: a run kept on a lesson's page, its title with a comma.
    { printf 'rsneuron-run,3\nlesson,2,Rest, and the current\n'
      neuron 1 tc switching 200 1.6 -60 -50 35 0.01 15 -60 10 1 0.1 -0.1 inf -65 0
      printf 'pulse,100,120,-1200\nstate,1,-60,0\ncurrent,1,0\nend,600\n'; } > "$corpus/seed-lesson-page"
    # Protocol files, read by the same target.
    printf 'rsneuron-protocol,1\npulse,100,120,-1200\nnoise,0,600,5.5,7\n' > "$corpus/seed-pfile"
    printf '# a\r\n\r\nrsneuron-protocol,1\r\ntrain,0,5,20,4,300\r\nramp,1,5,0,1' \
        > "$corpus/seed-pfile-crlf"
    ;;
lesson)
    # Seeds: a page with every kind of record, and a numeric question with CR LF line ends.
    printf '%s\n' 'rsneuron-lesson,1' 'title,T, with a comma' 'page,P' 'text,a' 'text,' \
        'text,- b' 'cell,ib' 'param,d,120' 'current,300' 'range,0,600' 'open,phase' \
        'lock,slider' 'pulse,100,50,30' 'train,0,5,20,3,10' 'ramp,0,100,0,50' \
        'sine,0,100,5,10,90' 'noise,0,100,2,7' 'question,Q' 'choice,x' 'answer,y' 'hint,h' \
        'task,spikes,>=,1,fire' 'task,most_in:50,>=,3,burst' 'task,rate,in,10,20,rate' \
        'task,cell,is,ib,keep' > "$corpus/seed-lesson"
    printf 'rsneuron-lesson,1\r\ntitle,T\r\npage,P\r\nquestion,Q\r\nnumber,51.43,0.5\r\n' \
        > "$corpus/seed-number"
    ;;
*)
    echo "unknown fuzz target '$target'" >&2
    exit 2
    ;;
esac
"$fuzz_build_dir/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work_dir/$target-" "$corpus"

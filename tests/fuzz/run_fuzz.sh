#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs it for a bounded time.
#   run_fuzz.sh SOURCE_DIR WORK_DIR SECONDS [TARGET]
# TARGET: options (the simulator's argument parsing, the default), run_file (the run-file
# reader) or lesson (the lesson-file reader).
set -euo pipefail
source_dir=$1
work_dir=$2
seconds=${3:-30}
target=${4:-options}
mkdir -p "$work_dir/corpus-$target"
corpus=$work_dir/corpus-$target
case $target in
options)
    sources=("$source_dir/cli/options.cpp" "$source_dir/model/slider_scale.cpp")
    # Seeds: the documented options, as NUL-separated argument lists.
    printf -- '--current\0' > "$corpus/seed-current"
    printf -- '--current\0''70\0--steps\0''1000\0--summary' > "$corpus/seed-summary"
    printf -- '--position\0''143\0--fi' > "$corpus/seed-position"
    printf -- '--every-position\0--steps\0''3' > "$corpus/seed-every"
    printf -- '--v0\0''30\0--u0\0''-1e-50\0--png\0out.png' > "$corpus/seed-state"
    printf -- '--replay\0run.rsnrun\0--summary' > "$corpus/seed-replay"
    printf -- '--png\0out.png\0--view\0phase' > "$corpus/seed-view"
    ;;
run_file)
    sources=("$source_dir/record/run_file.cpp" "$source_dir/record/float_text.cpp"
             "$source_dir/record/run_record.cpp" "$source_dir/model/neuron.cpp"
             "$source_dir/model/fpu.cpp" "$source_dir/model/errors.cpp")
    # Seeds: a run with every kind of record, a comment and CR LF line ends.
    printf 'rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10.010001\ncurrent,184,63\nend,600\n' \
        > "$corpus/seed-run"
    printf '# x\r\nrsneuron-run,1\r\nstate,1,-60,0\r\ncurrent,1,0\r\nstate,5,30,-1e-45\r\nend,9' \
        > "$corpus/seed-state"
    ;;
lesson)
    sources=("$source_dir/lesson/lesson_file.cpp" "$source_dir/record/float_text.cpp"
             "$source_dir/record/segment_text.cpp" "$source_dir/model/cell.cpp"
             "$source_dir/model/neuron.cpp" "$source_dir/model/protocol.cpp"
             "$source_dir/model/slider_scale.cpp" "$source_dir/model/fpu.cpp"
             "$source_dir/model/errors.cpp")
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
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$source_dir" "$source_dir/tests/fuzz/fuzz_$target.cpp" "${sources[@]}" \
    -o "$work_dir/fuzz_$target"
"$work_dir/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work_dir/$target-" "$corpus"

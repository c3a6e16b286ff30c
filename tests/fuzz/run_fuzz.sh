#!/usr/bin/env bash
# Builds the argument-parsing fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
#   run_fuzz.sh SOURCE_DIR WORK_DIR SECONDS
set -euo pipefail
source_dir=$1
work_dir=$2
seconds=${3:-30}
mkdir -p "$work_dir/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$source_dir" \
    "$source_dir/tests/fuzz/fuzz_options.cpp" "$source_dir/cli/options.cpp" \
    "$source_dir/model/slider_scale.cpp" -o "$work_dir/fuzz_options"
# Seeds: the documented options, as NUL-separated argument lists.
printf -- '--current\0' > "$work_dir/corpus/seed-current"
printf -- '--current\0''70\0--steps\0''1000\0--summary' > "$work_dir/corpus/seed-summary"
printf -- '--position\0''143\0--fi' > "$work_dir/corpus/seed-position"
printf -- '--v0\0''30\0--u0\0''-1e-50\0--png\0out.png' > "$work_dir/corpus/seed-state"
printf -- '--png\0out.png\0--view\0phase' > "$work_dir/corpus/seed-view"
"$work_dir/fuzz_options" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work_dir/" "$work_dir/corpus"

#!/usr/bin/env bash
# Fails on source that the repository's .clang-format would change, and on any finding of
# clang-tidy's bug-prone checks (.clang-tidy) in the project's own code.
#   tools/check-style.sh [BUILD_DIR]   BUILD_DIR holds compile_commands.json (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "clang-format: ${#sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "clang-format would change the files above: run clang-format -i on them" >&2
    exit 1
fi

if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "no $build/compile_commands.json: configure the build first" >&2
    exit 1
fi
# Every translation unit of our own folders (generated moc files left out); findings are errors.
folders=$(git ls-files '*/CMakeLists.txt' | xargs -n1 dirname | cut -d/ -f1 | sort -u | paste -sd'|')
echo "clang-tidy: folders $folders"
log=$(mktemp)
commands=$(mktemp -d)
trap 'rm -rf "$log" "$commands"' EXIT
# The compile commands without GCC's precompiled headers, which clang cannot read: each source
# is checked on the headers it includes itself.
sed -E -e 's# -Winvalid-pch##g' -e 's# -include [^ ]*cmake_pch\.hxx##g' \
    "$build/compile_commands.json" >"$commands/compile_commands.json"
if ! run-clang-tidy -quiet -p "$commands" -j "$(nproc)" \
        "$(pwd)/($folders)/[^/]*\.cpp$" >"$log" 2>&1 ||
        grep -qE '(warning|error):' "$log"; then
    grep -E -A3 '(warning|error):' "$log" || tail -n 30 "$log"
    echo "clang-tidy found the problems above" >&2
    exit 1
fi
echo "clang-format and clang-tidy: clean"

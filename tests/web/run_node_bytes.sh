#!/usr/bin/env bash
# The simulator built as WebAssembly and run by Node prints what the native simulator prints:
# stdout, stderr, the exit code and any file written, byte for byte, for each case of
# simulator_cases.txt. Both run in folders of their own holding the same input files
# (simulator_inputs.txt) under the same names, so that messages naming a file agree too.
#   tests/web/run_node_bytes.sh NATIVE_SIM WEB_SIM_JS
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 NATIVE_SIM WEB_SIM_JS" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "$1")
web=$(realpath "$2")
node=${NODE:-node}

work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-web-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT
for side in native web; do
    mkdir -p "$work/$side"
    while IFS= read -r input; do
        cp "$source_dir/$input" "$work/$side/"
    done < <(grep -v '^#' "$source_dir/tests/web/simulator_inputs.txt")
done

# One case a line (simulator_cases.txt): its arguments (split at spaces). A case that writes
# out.py has that file compared as well; a case after "qt-only:" must be refused, as a build
# without Qt refuses it.
cases=$(grep -v '^#' "$source_dir/tests/web/simulator_cases.txt")
refusal='rsneuron-sim: --png is not in this build (built without Qt)'

passed=0
failed=0
while IFS= read -r line; do
    if [[ $line == qt-only:* ]]; then
        read -r -a args <<<"${line#qt-only:}"
        folder=$(mktemp -d "$work/qt-only.XXXXXX")
        set +e
        (cd "$folder" && "$node" "$web" "${args[@]}" >../stdout.qt 2>../stderr.qt)
        code=$?
        set -e
        if [[ $code -eq 2 && ! -s $work/stdout.qt && -z $(ls -A "$folder") &&
            $(cat "$work/stderr.qt") == "$refusal" ]]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAILED: rsneuron-sim ${line#qt-only: }: not refused (exit code $code)" >&2
            head -c 2000 "$work/stderr.qt" >&2
        fi
        continue
    fi
    read -r -a args <<<"$line"
    for side in native web; do
        rm -f "$work/$side/out.py"
        if [[ $side == native ]]; then
            command=("$native")
        else
            command=("$node" "$web")
        fi
        set +e
        (cd "$work/$side" && "${command[@]}" "${args[@]}" >stdout 2>stderr)
        echo $? >"$work/$side/code"
        set -e
    done
    differ=()
    for part in stdout stderr code out.py; do
        if [[ -e $work/native/$part || -e $work/web/$part ]] &&
            ! cmp -s "$work/native/$part" "$work/web/$part"; then
            differ+=("$part")
        fi
    done
    if [[ ${#differ[@]} -eq 0 ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: rsneuron-sim $line: ${differ[*]} differ" >&2
        for part in "${differ[@]}"; do
            diff <(head -c 2000 "$work/native/$part" 2>/dev/null) \
                <(head -c 2000 "$work/web/$part" 2>/dev/null) | head -8 >&2 || true
        done
    fi
done <<<"$cases"
echo "$passed cases agree, $failed differ"
[[ $failed -eq 0 ]]

#!/usr/bin/env bash
# The simulator built as WebAssembly and run by Node prints what the native simulator prints:
# stdout, stderr, the exit code and any file written, byte for byte, for each case of the table
# below. Both run in folders of their own holding the same input files under the same names, so
# that messages naming a file agree too.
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
    cp "$source_dir/docs/tc-rebound.txt" "$source_dir/tests/data/every-segment.txt" \
        "$source_dir/tests/data/rebound.rsnrun" "$source_dir/lesson/builtin/06-rebound.lesson" \
        "$source_dir/lesson/builtin/01-rest.lesson" "$work/$side/"
    printf 'rsneuron-protocol,1\npulse,0,5\n' >"$work/$side/bad-protocol.txt"
    printf 'rsneuron-run,1\nstate,1,-60,0\ncurrent,1,1e39\nend,10\n' >"$work/$side/bad.rsnrun"
done

# One case a line: its arguments (split at spaces). A case that writes out.py has that file
# compared as well.
cases=$(
    cat <<'CASES'
--current 70 --steps 1000
--current 70 --steps 3000 --summary
--current 55 --steps 3000 --summary
--position 143 --steps 500
--position 0 --steps 200
--current 1e-45 --steps 20
--current 1e-50 --steps 20
--current +63.5e-1 --steps 100
--current -3.4028235e38 --steps 3
--v0 30 --u0 0 --steps 1
--v0 -55 --u0 3 --steps 400 --summary
--steps 0
--cell rs --position 1000 --steps 1000
--cell ib --position 800 --steps 1000
--cell ch --position 800 --steps 1000
--cell lts --position 800 --steps 1000
--cell fs --position 800 --steps 1000
--cell tc --position 800 --steps 1000
--cell rtn --position 800 --steps 1000
--cell ib --position 500 --steps 2000 --summary
--cell ch --position 500 --steps 2000 --summary
--cell lts --position 500 --steps 2000 --summary
--cell fs --position 500 --steps 2000 --summary
--cell tc --position 500 --steps 2000 --summary
--cell rtn --position 500 --steps 2000 --summary
--cell ib --param d=200 --summary
--cell fs --param tau=0.1 --param vb=-50 --position 700 --steps 500
--param C=50.5 --param k=0.25 --param u_max=inf --current 70 --steps 500
--cell tc --param b_above=1e-3 --param c_u=0.01 --position 900 --steps 800 --summary
--cell tc --steps 600 --protocol tc-rebound.txt --summary
--cell tc --steps 600 --protocol tc-rebound.txt
--current 20 --steps 1500 --protocol every-segment.txt
--cell rtn --position 400 --steps 1500 --protocol every-segment.txt --summary
--cell ch --position 600 --steps 1500 --protocol every-segment.txt --summary
--every-position --steps 20
--cell lts --every-position --steps 15 --v0 -55 --u0 3
--cell tc --every-position --steps 10
--every-position --steps 1000
--cell fs --every-position --steps 200
--fi --steps 300
--cell fs --fi --steps 200
--cell rtn --fi --steps 100
--replay rebound.rsnrun
--replay rebound.rsnrun --summary
--check 06-rebound.lesson rebound.rsnrun
--check 01-rest.lesson rebound.rsnrun
--check 06-rebound.lesson no-such.rsnrun
--check 06-rebound.lesson
--export-brian2 out.py --current 55 --steps 300
--export-brian2 out.py --cell tc --steps 600 --protocol tc-rebound.txt
--replay rebound.rsnrun --export-brian2 out.py
--export-brian2 no-such-folder/out.py
--u0 3e38 --steps 5000
--u0 3e38 --summary --steps 10000
--v0 1e30 --steps 10
--current 70 --png picture.png
--current abc
--current 1e39
--current nan
--current inf
--current
--v0 inf
--steps -5
--steps 12x
--position 1001
--position -1
--param C=0
--param nosuch=1
--param d=3 --param d=4
--cell nosuch
--summary --fi
--replay no-such.rsnrun
--replay bad.rsnrun
--protocol bad-protocol.txt
--protocol no-such.txt
--every-position --current 5
--bogus
--help
--version
CASES
)

passed=0
failed=0
while IFS= read -r line; do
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

#!/usr/bin/env bash
# The picture of every cell class's trace in docs/cells.png: each preset at one of its published
# test currents for 1 s, drawn by the simulator over a 1 s span, labelled and tiled with
# ImageMagick; and the picture of the protocol file docs/tc-rebound.txt.
#
#   tools/cell-pictures.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/generator.sh
build_dir=${1:-build}
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build_dir" --parallel 2 --target rsneuron-sim
sim="$build_dir/cli/rsneuron-sim"
work=$(mktemp -d "${TMPDIR:-/tmp}/rsneuron-cells.XXXXXX")
trap 'rm -rf "$work"' EXIT

tiles=()
for entry in rs:70 ib:550 ch:200 lts:300 fs:400 tc:150 rtn:110; do
    cell=${entry%%:*}
    current=${entry#*:}
    "$sim" --cell "$cell" --current "$current" --steps 1000 --span 1000 --png "$work/$cell.png"
    convert "$work/$cell.png" -gravity south -background white -splice 0x22 -font DejaVu-Sans \
        -pointsize 15 -annotate +0+3 "${cell^^}, $current pA" "$work/labelled-$cell.png"
    tiles+=("$work/labelled-$cell.png")
done
montage "${tiles[@]}" -tile 2x -geometry +4+4 docs/cells.png
echo "docs/cells.png"

# The thalamocortical neuron's rebound burst after the pre-pulse of docs/tc-rebound.txt.
"$sim" --cell tc --current 0 --steps 1000 --protocol docs/tc-rebound.txt --span 1000 \
    --png docs/tc-rebound.png
echo "docs/tc-rebound.png"

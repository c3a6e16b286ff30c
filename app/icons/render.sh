#!/usr/bin/env bash
# Renders the application icon's PNGs and the Windows .ico from the SVG sources in this folder.
# The results are committed, so building never needs these tools; run this only after editing an SVG.
#   needs: rsvg-convert (Debian package librsvg2-bin) and ImageMagick's convert (imagemagick)
set -euo pipefail
cd "$(dirname "$0")"

# The small sizes have their own simplified drawings, laid out on their pixel grid.
rsvg-convert -w 16 -h 16 rsneuron-16.svg -o rsneuron-16.png
rsvg-convert -w 32 -h 32 rsneuron-32.svg -o rsneuron-32.png
for size in 48 256; do
    rsvg-convert -w "$size" -h "$size" rsneuron.svg -o "rsneuron-$size.png"
done

# One .ico holding all four sizes (the 256-pixel image is stored PNG-compressed).
convert rsneuron-16.png rsneuron-32.png rsneuron-48.png rsneuron-256.png rsneuron.ico

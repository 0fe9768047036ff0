#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders the program icon res/icon/tarvolk.svg into the PNG sizes that desktops look up,
# res/icon/hicolor/<size>x<size>/apps/tarvolk.png. The PNGs are committed, so a build never
# needs this script; run it again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin, listed in scripts/install-deps).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
svg="$here/icon/tarvolk.svg"

if ! command -v rsvg-convert >/dev/null; then
    echo "make-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi

for size in 16 32 48 64 128 256; do
    dir="$here/icon/hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png "$svg" -o "$dir/tarvolk.png"
    echo "make-icons: $dir/tarvolk.png"
done

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders every picture under res/ to PNG at its own size, so each can be looked at before it
# is committed. Usage: res/check-images.sh [OUTPUT_DIR] [ZOOM]
#   OUTPUT_DIR  where the PNGs go (default: build/res-check, outside the sources)
#   ZOOM        also render each picture ZOOM times larger into OUTPUT_DIR/zoom (default: none)
# Needs rsvg-convert (Debian package librsvg2-bin). Exits non-zero if any picture fails to render.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../build/res-check}"
zoom="${2:-}"

if ! command -v rsvg-convert >/dev/null; then
    echo "check-images: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi

mkdir -p "$out"
[ -n "$zoom" ] && mkdir -p "$out/zoom"

failed=0
while IFS= read -r svg; do
    rel="${svg#"$here"/}"
    name="$(echo "${rel%.svg}" | tr '/' '_')"
    if rsvg-convert "$svg" -o "$out/$name.png"; then
        size="$(od -An -tu1 -j16 -N8 "$out/$name.png" |
            awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')"
        echo "check-images: $rel -> $name.png ($size)"
    else
        echo "check-images: $rel does not render" >&2
        failed=1
    fi
    if [ -n "$zoom" ]; then
        rsvg-convert --zoom "$zoom" "$svg" -o "$out/zoom/$name.png" || failed=1
    fi
done < <(find "$here" -name '*.svg' -not -path '*/help/images/*' | sort)

exit "$failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What the rendered match mode costs per page, on this machine: tarvolk-cli --once --rate 0 over
# ten small pages (2 KiB, a paragraph list and a script that writes one more line) served from
# 127.0.0.1 by bench/serve.py, in source, text and rendered mode, each the median of --runs runs,
# divided by the ten pages; and the page renderer alone on one page. Benchmarks only: nothing
# here is a test. Root runs the browser without its sandbox (QTWEBENGINE_DISABLE_SANDBOX=1),
# which this script sets for itself only then.
#
#   bench/rendered.sh [--runs N]      (default 5)
#
# Builds into build/bench-render (Release, no window program, no tests, with the page renderer).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    *) echo "rendered.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
pages=10

build=build/bench-render
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
echo "building in $build ..." >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLK_BUILD_GUI=OFF \
    -DTARVOLK_BUILD_RENDER=ON -DTARVOLK_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
cmake --build "$build" -j "$jobs" --target tarvolk-cli tarvolk-render >/dev/null
cli=$PWD/$build/cli/tarvolk-cli
render=$PWD/$build/render/tarvolk-render
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site" "$work/data"
{
    echo '<!DOCTYPE html><html><head><title>news</title></head><body><h1>Market news</h1><ul>'
    for i in $(seq 1 40); do echo "<li>Item $i: prices moved a little today</li>"; done
    echo '</ul><p id="late"></p>'
    echo '<script>document.getElementById("late").textContent = "stock " + "market closed";</script>'
    echo '</body></html>'
} >"$work/site/page.html"
python3 bench/serve.py "$work/site" >"$work/port" &
server=$!
for _ in $(seq 1 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
: >"$work/data/websites.dat"
for i in $(seq 1 "$pages"); do
    printf 'http://127.0.0.1:%s/page.html?%s\r\n' "$port" "$i" >>"$work/data/websites.dat"
done
printf 'stock market\r\n' >"$work/data/words.dat"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

# The median of the given numbers.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
millis() { echo $(($(date +%s%N) / 1000000)); }

echo "| mode | per page (median of $runs runs of $pages pages) | records |"
echo "|---|---|---|"
for mode in source text rendered; do
    times=()
    records=0
    for _ in $(seq 1 "$runs"); do
        start=$(millis)
        records=$("$cli" --data-dir "$work/data" --once --rate 0 --mode "$mode" 2>/dev/null | wc -l)
        end=$(millis)
        times+=($(((end - start) / pages)))
    done
    echo "| $mode | $(printf '%s\n' "${times[@]}" | median) ms | $records |"
done
times=()
for _ in $(seq 1 "$runs"); do
    start=$(millis)
    "$render" "http://127.0.0.1:$port/page.html" >/dev/null 2>&1
    end=$(millis)
    times+=($((end - start)))
done
/usr/bin/time -o "$work/rss" -f '%M' "$render" "http://127.0.0.1:$port/page.html" >/dev/null 2>&1
rss=$(tail -n 1 "$work/rss")
echo
echo "page renderer alone, one page: $(printf '%s\n' "${times[@]}" | median) ms (its own peak RSS ${rss} kB, without the browser's renderer process)"

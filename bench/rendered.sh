#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What the rendered match mode costs on this machine: tarvolk-cli --once --rate 0 over 1, 5 and
# 20 small pages (2 KiB, a paragraph list and a script that writes one more line) served from
# 127.0.0.1 by bench/serve.py, in rendered mode (and in source and text mode for 20), each the
# median of --runs runs; then the page renderer alone, on one page and on 20 in a row. Every
# timed run must end with one record a page and no error entry, or the script stops. Benchmarks
# only: nothing here is a test. Root runs the browser without its sandbox
# (QTWEBENGINE_DISABLE_SANDBOX=1), which this script sets for itself only then.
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
printf 'stock market\r\n' >"$work/data/words.dat"
# The pages are all on one server: the delay between two requests to a host would be measured too.
printf 'fetch.host_delay = 0\n' >"$work/data/preferences.conf"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

# The median of the given numbers.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
millis() { echo $(($(date +%s%N) / 1000000)); }
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f s", ms / 1000 }'; }

# The sites file of N pages of the same server.
sites() {
    : >"$work/data/websites.dat"
    for i in $(seq 1 "$1"); do
        printf 'http://127.0.0.1:%s/page.html?%s\r\n' "$port" "$i" >>"$work/data/websites.dat"
    done
}

# The median of --runs runs of one round in MODE over N pages, in milliseconds; stops the script
# when a run leaves an error entry or misses a page's record.
round() {
    local mode=$1 pages=$2 expected=$3 times=() start end records
    sites "$pages"
    for _ in $(seq 1 "$runs"); do
        start=$(millis)
        records=$("$cli" --data-dir "$work/data" --once --rate 0 --mode "$mode" 2>"$work/errors" | wc -l)
        end=$(millis)
        if [ "$records" -ne "$expected" ] || grep -q 'Unable' "$work/errors"; then
            echo "rendered.sh: $mode over $pages pages gave $records records:" >&2
            cat "$work/errors" >&2
            exit 1
        fi
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | median
}

echo "| case | median of $runs runs | per page | records |"
echo "|---|---|---|---|"
one=$(round rendered 1 1)
echo "| rendered, 1 page | $(seconds "$one") | | 1 |"
for pages in 5 20; do
    t=$(round rendered "$pages" "$pages")
    echo "| rendered, $pages pages | $(seconds "$t") | $(((t - one) / (pages - 1))) ms after the first | $pages |"
    rendered20=$t
done
for mode in source text; do
    t=$(round "$mode" 20 0)
    echo "| $mode, 20 pages | $(seconds "$t") | $((t / 20)) ms | 0 |"
done

# The page renderer alone: one page as its argument, then 20 on its input.
times=()
for _ in $(seq 1 "$runs"); do
    start=$(millis)
    "$render" "http://127.0.0.1:$port/page.html" >/dev/null 2>&1
    end=$(millis)
    times+=($((end - start)))
done
single=$(printf '%s\n' "${times[@]}" | median)
for i in $(seq 1 20); do echo "page http://127.0.0.1:$port/page.html?$i"; done >"$work/list"
times=()
for _ in $(seq 1 "$runs"); do
    start=$(millis)
    # An answer's text does not end its line, so the next header follows it on the same one.
    answers=$("$render" <"$work/list" 2>/dev/null | grep -ao 'rendered 200 [0-9]*' | wc -l)
    end=$(millis)
    [ "$answers" -eq 20 ] || { echo "rendered.sh: the page renderer answered $answers of 20" >&2; exit 1; }
    times+=($((end - start)))
done
twenty=$(printf '%s\n' "${times[@]}" | median)
/usr/bin/time -o "$work/rss" -f '%M' "$render" <"$work/list" >/dev/null 2>&1
rss=$(tail -n 1 "$work/rss")
echo
echo "page renderer alone: one page $(seconds "$single"), 20 pages $(seconds "$twenty") (its own peak RSS over 20 pages ${rss} kB, without the browser's renderer processes)"
echo
echo "goals"
echo "rendered mode, the second and later small pages (goal <= 150 ms each): $(((rendered20 - one) / 19)) ms"
echo "rendered mode, a round of 20 small pages (goal < 4 s): $(seconds "$rendered20")"

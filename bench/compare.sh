#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Measures Tarvolk's search against the pipeline a user would otherwise write, on this machine:
#   curl -s URL | grep -F -i -f words.txt    against    tarvolk-cli --once --rate 0
# on the same 64 MiB pages and words, served from 127.0.0.1 by a server this script starts;
# then the FindMatches and fetch benchmarks, and how fast a stop and a close take effect.
# Prints one line per figure and ends with the ratios. Benchmarks only: nothing here is a test.
#
#   bench/compare.sh [--runs N]      (N runs of each whole-path measurement, median; default 5)
#
# Needs what scripts/install-deps installs. Builds into build/bench (Release, no GUI, no tests).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
if [ "${1:-}" = "--runs" ] && [ -n "${2:-}" ]; then
    runs=$2
fi

build=build/bench
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
export LC_ALL=C.UTF-8 # grep folds case by the locale; both sides then read UTF-8

echo "building in $build ..." >&2
# GCC 12 warns falsely (-Wrestrict) about string concatenation at -O3, so that warning is off.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLK_BUILD_BENCH=ON \
    -DTARVOLK_BUILD_GUI=OFF -DTARVOLK_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
cmake --build "$build" -j "$jobs" --target tarvolk-cli tarvolk_make_page tarvolk_bench >/dev/null
cli=$PWD/$build/cli/tarvolk-cli
make_page=$PWD/$build/bench/tarvolk_make_page
bench=$PWD/$build/bench/tarvolk_bench
timeline="python3 $PWD/bench/timeline.py"

work=$(mktemp -d)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

figure() { # name value [unit]
    printf '%-62s %10s %s\n' "$1" "$2" "${3:-}"
}

field() { # key line: the value of key=value in line
    tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'
}

mkdir -p "$work/pages"
echo "making the pages ..." >&2
# name, words, one line in how many holds a word, extra flags
pages=("rare 100 10000" "common 100 10" "ascii 100 10000 --ascii-words")
for spec in "${pages[@]}"; do
    set -- $spec
    info=$("$make_page" "$work/pages/$1.html" "$work/$1.words" --words "$2" --hit-every "$3" ${4:-})
    echo "page $1: $info"
done
printf 'small page for the stop test, with stock in it\n' >"$work/pages/small.html"

python3 bench/serve.py "$work/pages" >"$work/port" &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.05
done
port=$(cat "$work/port")
base="http://127.0.0.1:$port"

declare -A whole_ratio
for spec in "${pages[@]}"; do
    set -- $spec
    name=$1
    url="$base/$name.html"
    data="$work/data-$name"
    mkdir -p "$data"
    printf '%s\n' "$url" >"$data/websites.dat"
    cp "$work/$name.words" "$data/words.dat"
    grep_times=()
    cli_times=()
    cli_rss=()
    for _ in $(seq "$runs"); do
        line=$($timeline last-output bash -c \
            "set -o pipefail; curl -s '$url' | grep -F -i -f '$work/$name.words'")
        grep_times+=("$(field seconds "$line")")
        grep_lines=$(field lines "$line")
        line=$($timeline last-output "$cli" --data-dir "$data" --once --rate 0)
        cli_times+=("$(field seconds "$line")")
        cli_rss+=("$(field peak_rss_mib "$line")")
        cli_lines=$(field lines "$line")
    done
    g=$(printf '%s\n' "${grep_times[@]}" | median)
    c=$(printf '%s\n' "${cli_times[@]}" | median)
    r=$(printf '%s\n' "${cli_rss[@]}" | sort -g | tail -1)
    figure "whole path, $name, $2 words: curl | grep -F -i ($grep_lines lines)" "$g" s
    figure "whole path, $name, $2 words: tarvolk-cli --once ($cli_lines records)" "$c" s
    figure "whole path, $name, $2 words: tarvolk-cli peak RSS" "$r" MiB
    whole_ratio[$name]=$(ratio "$c" "$g")
    [ "$name" = rare ] && rss_rare=$r
done

echo "running the benchmarks ..." >&2
"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>&1
bench_lines=$(python3 - "$work/bench.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
find = {}
for b in runs:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/real_time")[0]
    ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
    if name.startswith("BM_FindMatches"):
        words = int(name.split("words:")[1].split("/")[0])
        every = int(name.split("hit_every:")[1].split("/")[0])
        find[(words, every)] = ms
        kind = "rare" if every > 10 else "common"
        print(f"FindMatches, 64 MiB, {words} words, {kind} hits (median of 3)|{ms:.1f}|ms "
              f"({b['bytes_per_second'] / 2**20:.0f} MiB/s)")
    else:
        what = ("fetch and read" if name == "BM_FetchAndRead"
                else "fetch, read and search (100 words)")
        print(f"{what}, 64 MiB from 127.0.0.1|{ms:.1f}|ms")
        print(f"{what}: peak RSS|{b['peak_rss_MiB']:.1f}|MiB "
              f"({b['peak_over_page']:.2f} x the page, {b['rss_before_MiB']:.1f} MiB before)")
for kind, every in (("rare", 10000), ("common", 10)):
    if (1, every) in find and (100, every) in find:
        print(f"=ratio FindMatches 100 words / 1 word, {kind} hits (goal <= 3)|"
              f"{find[(100, every)] / find[(1, every)]:.2f}|")
PY
)
ratios=()
while IFS='|' read -r label value unit; do
    if [ "${label:0:1}" = "=" ]; then
        ratios+=("${label:7}|$value")
    else
        figure "$label" "$value" "$unit"
    fi
done <<<"$bench_lines"

# A stop during the countdown: SIGINT at several points of a one-second pause.
stop_data="$work/data-stop"
mkdir -p "$stop_data"
printf '%s\n' "$base/small.html" >"$stop_data/websites.dat"
printf 'stock\n' >"$stop_data/words.dat"
stop_max=0
for delay in 0.0 0.25 0.5 0.75 0.95; do
    s=$(field seconds "$($timeline stop-in-countdown "$delay" "$cli" --data-dir "$stop_data" --rate 5)")
    figure "SIGINT ${delay} s into the countdown: seconds to the halt line" "$s" s
    stop_max=$(awk -v a="$stop_max" -v b="$s" 'BEGIN { print (b > a || b != b) ? b : a }')
done

# A close during a stalled download: SIGTERM half a second into it.
stall_data="$work/data-stall"
mkdir -p "$stall_data"
printf '%s\n' "$base/stall" >"$stall_data/websites.dat"
printf 'stock\n' >"$stall_data/words.dat"
close_max=0
for _ in 1 2 3; do
    s=$(field seconds "$($timeline close-in-download "$cli" --data-dir "$stall_data" --rate 0)")
    figure "SIGTERM during a stalled download: seconds to exit" "$s" s
    close_max=$(awk -v a="$close_max" -v b="$s" 'BEGIN { print (b > a || b != b) ? b : a }')
done

echo "ratios"
for name in rare common ascii; do
    figure "whole path, $name: tarvolk-cli / curl | grep (goal <= 1.0)" "${whole_ratio[$name]}"
done
for entry in "${ratios[@]}"; do
    figure "${entry%%|*}" "${entry##*|}"
done
page_mib=64
figure "tarvolk-cli peak RSS / page size, rare (goal < 3)" "$(ratio "$rss_rare" "$page_mib")"
figure "slowest stop in the countdown, seconds (goal <= 1.1)" "$stop_max"
figure "slowest exit on SIGTERM in a stalled download, seconds (goal <= 2)" "$close_max"

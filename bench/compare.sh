#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Measures Tarvolk's search against the pipelines a user would otherwise write, on this machine:
#   tarvolk-cli --once --rate 0            against    curl -s URL | grep -F -i -f words.txt
#                                                     curl -s URL | rg -F -i -f words.txt
#                                                     curl -s -o /dev/null URL (the floor)
# on synthetic pages served from 127.0.0.1 (nginx when it is installed, else bench/serve.py):
# 16, 64 and 256 MiB; 1, 10 and 100 words; hits rare (one line in 10000) and common (one in
# ten); mostly ASCII and mostly Cyrillic; a page of 10 million short lines; and 64 and 256 MiB
# with and without line breaks (one line of the whole page). For each: the
# time to tarvolk-cli's last record (the last line printed: a word is recorded once, so that is
# often long before the page ends), the time until each command has ended (the whole page read
# and searched; the ratios are taken from these), and the peak memory of the program alone
# (/usr/bin/time's maximum resident set of tarvolk-cli, of grep, of rg). Then the benchmarks of
# tarvolk_bench (the matcher alone on each scanner, fetching), and how fast a stop and a close
# take effect; last, the rendered mode's rows (bench/rendered.sh). Every timed run must end
# cleanly (tarvolk-cli with no error entry, curl and the searchers with their success status): a
# row with a run that did not is marked FAILED and the script ends with status 1. Prints the
# table in Markdown, and the goals. Benchmarks only: nothing here is a test, and no test asserts
# a time.
#
# Then the text mode (--mode text) on the real HTML documentation that Debian ships (python3.11-doc,
# its pages one after the other: 8, 32 and 64 MiB, and a document of 96 MiB) and on pages of
# nested <div>s (10000, 30000 and 100000 deep), against curl | lxml | rg, w3m -dump | rg and the
# source mode on the same page.
#
#   bench/compare.sh [--runs N] [--sizes "16 64 256"] [--sections "source text"] [--table FILE]
#       N runs of each whole-path measurement, median (default 5); the page sizes in MiB; which
#       parts to measure; the table also written to FILE.
#
# Needs what scripts/install-deps installs. Builds into build/bench (Release, no GUI, no tests).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
sizes="16 64 256"
sections="source text"
table_file=""
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --sections) sections=$2; shift 2 ;;
    --table) table_file=$2; shift 2 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

build=build/bench
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
export LC_ALL=C.UTF-8 # grep and rg fold case by the locale; all read UTF-8

echo "building in $build ..." >&2
# GCC 12 warns falsely (-Wrestrict) about string concatenation at -O3, so that warning is off.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLK_BUILD_BENCH=ON \
    -DTARVOLK_BUILD_GUI=OFF -DTARVOLK_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
cmake --build "$build" -j "$jobs" --target tarvolk-cli tarvolk_make_page tarvolk_bench >/dev/null
cli=$PWD/$build/cli/tarvolk-cli
make_page=$PWD/$build/bench/tarvolk_make_page
bench=$PWD/$build/bench/tarvolk_bench
timeline="python3 $PWD/bench/timeline.py"
for tool in curl grep rg w3m /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A timed run that did not end cleanly makes its row a failure: the row is marked, the reason
# goes to standard error and into $work/failed, and the script ends with status 1.
failed() { # what
    echo "compare.sh: FAILED: $1" >&2
    echo "$1" >>"$work/failed"
}

# A timed run of tarvolk-cli must have read its page whole: status 0, no error entry, and
# "Download Errors 0" in its last status line.
ended_cleanly() { # timeline-line
    local status
    status=$(field status "$1")
    if [ "$status" != 0 ] || grep -q '^error' "$work/stderr" ||
        ! grep -q 'Download Errors 0 *$' "$work/stderr"; then
        failed "tarvolk-cli (status $status): $(grep -m1 '^error' "$work/stderr" || tail -1 "$work/stderr")"
    fi
}

figure() { # name value [unit]
    printf '%-66s %10s %s\n' "$1" "$2" "${3:-}"
}

field() { # key line: the value of key=value in line
    tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f\n", a / b; else print "nan" }'
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

mkdir -p "$work/pages"
printf 'small page for the stop test, with stock in it\n' >"$work/pages/small.html"

# bench/serve.py serves the stop and close tests (/stall), and the pages when nginx is missing.
python3 bench/serve.py "$work/pages" >"$work/port" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.05
done
base="http://127.0.0.1:$(cat "$work/port")"
page_base=$base
page_server="bench/serve.py"
if [ -x /usr/sbin/nginx ]; then
    nginx_port=$(free_port)
    user_line=""
    [ "$(id -u)" -eq 0 ] && user_line="user root;"
    cat >"$work/nginx.conf" <<EOF
$user_line
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    types { text/html html; }
    client_body_temp_path $work/nginx-tmp;
    proxy_temp_path $work/nginx-tmp;
    fastcgi_temp_path $work/nginx-tmp;
    uwsgi_temp_path $work/nginx-tmp;
    scgi_temp_path $work/nginx-tmp;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/pages;
        charset utf-8;
    }
}
EOF
    mkdir -p "$work/nginx-tmp"
    /usr/sbin/nginx -p "$work" -c "$work/nginx.conf" 2>"$work/nginx.stderr" &
    pids+=($!)
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$nginx_port/small.html" && break
        sleep 0.05
    done
    page_base="http://127.0.0.1:$nginx_port"
    page_server="nginx $(/usr/sbin/nginx -v 2>&1 | sed 's/.*\///')"
fi

# Whether a pipeline ended cleanly: curl 0, the searcher 0 (lines found) or 1 (none).
check_pipe() { # name
    local statuses
    read -r -a statuses <"$work/pipestatus"
    if [ "${statuses[0]:-}" != 0 ] || [ "${statuses[1]:-2}" -gt 1 ]; then
        failed "curl | $1 (statuses ${statuses[*]:-none})"
    fi
}

# One whole-path measurement of one page: medians of `runs` runs, the four commands in turn.
# Prints: tarvolk's last record, then the end of the page (seconds) for tarvolk grep rg curl,
# the peak MiB of tarvolk grep rg, the records and grep's lines.
measure() { # page words
    local url=$page_base/$1 words=$2 data=$work/data
    rm -rf "$data"
    mkdir -p "$data"
    printf '%s\n' "$url" >"$data/websites.dat"
    cp "$words" "$data/words.dat"
    local tr=() t=() g=() r=() c=() tm=() gm=() rm_=() line records=0 lines=0
    for _ in $(seq "$runs"); do
        line=$(TIMELINE_STDERR=$work/stderr $timeline last-output /usr/bin/time -f %M \
            -o "$work/mem" "$cli" --data-dir "$data" --once --rate 0)
        ended_cleanly "$line"
        tr+=("$(field seconds "$line")")
        t+=("$(field end "$line")")
        records=$(field lines "$line")
        tm+=("$(cat "$work/mem")")
        line=$($timeline last-output bash -c \
            "curl -s '$url' | /usr/bin/time -f %M -o '$work/mem' grep -F -i -f '$words';
             echo \${PIPESTATUS[*]} >'$work/pipestatus'")
        check_pipe grep
        g+=("$(field end "$line")")
        lines=$(field lines "$line")
        gm+=("$(cat "$work/mem")")
        line=$($timeline last-output bash -c \
            "curl -s '$url' | /usr/bin/time -f %M -o '$work/mem' rg -F -i -f '$words';
             echo \${PIPESTATUS[*]} >'$work/pipestatus'")
        check_pipe rg
        r+=("$(field end "$line")")
        rm_+=("$(cat "$work/mem")")
        line=$($timeline last-output curl -s -o /dev/null "$url")
        [ "$(field status "$line")" = 0 ] || failed "curl -o /dev/null (status $(field status "$line"))"
        c+=("$(field end "$line")")
    done
    local kib_to_mib='{ printf "%.0f\n", $1 / 1024 }'
    echo "$(printf '%s\n' "${tr[@]}" | median) $(printf '%s\n' "${t[@]}" | median)" \
        "$(printf '%s\n' "${g[@]}" | median) $(printf '%s\n' "${r[@]}" | median)" \
        "$(printf '%s\n' "${c[@]}" | median)" \
        "$(printf '%s\n' "${tm[@]}" | sort -g | tail -1 | awk "$kib_to_mib")" \
        "$(printf '%s\n' "${gm[@]}" | sort -g | tail -1 | awk "$kib_to_mib")" \
        "$(printf '%s\n' "${rm_[@]}" | sort -g | tail -1 | awk "$kib_to_mib")" \
        "$records $lines"
}

table=$work/table.md
{
    echo "| page | words | hits | tarvolk-cli: last record | tarvolk-cli: end | curl \| grep | curl \| rg | curl -o /dev/null | end ÷ rg | end ÷ curl | tarvolk MiB | grep MiB | rg MiB | records / grep lines |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
} >"$table"
worst_rg=0
worst_curl=0
worst_mem=0
row() { # label words hits page-flags...
    local label=$1 words=$2 hits=$3
    shift 3
    "$make_page" "$work/pages/page.html" "$work/words" --words "$words" "$@" >"$work/page-info"
    if [ -n "${one_line:-}" ]; then # the same bytes without a line break
        tr '\n' ' ' <"$work/pages/page.html" >"$work/pages/line.html"
        mv "$work/pages/line.html" "$work/pages/page.html"
    fi
    local m failures_before=0
    [ -f "$work/failed" ] && failures_before=$(wc -l <"$work/failed")
    m=$(measure page.html "$work/words")
    set -- $m
    local vs_rg vs_curl
    vs_rg=$(ratio "$2" "$4")
    vs_curl=$(ratio "$2" "$5")
    if [ -f "$work/failed" ] && [ "$(wc -l <"$work/failed")" -gt "$failures_before" ]; then
        label="FAILED (a run ended with an error): $label"
        echo "compare.sh: FAILED row: $label, $words words, $hits hits" >>"$work/failed"
    fi
    printf '| %s | %s | %s | %s s | %s s | %s s | %s s | %s s | %s | %s | %s | %s | %s | %s / %s |\n' \
        "$label" "$words" "$hits" "$1" "$2" "$3" "$4" "$5" "$vs_rg" "$vs_curl" "$6" "$7" "$8" \
        "$9" "${10}" | tee -a "$table"
    worst_rg=$(awk -v a="$worst_rg" -v b="$vs_rg" 'BEGIN { print (b > a) ? b : a }')
    case "$label" in
    *64\ MiB* | *256\ MiB*) worst_curl=$(awk -v a="$worst_curl" -v b="$vs_curl" 'BEGIN { print (b > a) ? b : a }') ;;
    esac
    case "$label" in
    *256\ MiB*) worst_mem=$(awk -v a="$worst_mem" -v b="$6" 'BEGIN { print (b > a) ? b : a }') ;;
    esac
    last_end=$2
    [ -n "${keep_page:-}" ] || rm -f "$work/pages/page.html"
}

if [[ " $sections " == *" source "* ]]; then
    echo "whole path, medians of $runs runs, pages from $page_server on 127.0.0.1" >&2
    for kind in ascii cyrillic; do
        flags=()
        name="mostly ASCII"
        if [ "$kind" = cyrillic ]; then
            flags=(--cyrillic)
            name="mostly Cyrillic"
        fi
        for mib in $sizes; do
            for words in 1 10 100; do
                row "$name, $mib MiB" "$words" rare --mib "$mib" --hit-every 10000 "${flags[@]}"
                row "$name, $mib MiB" "$words" common --mib "$mib" --hit-every 10 "${flags[@]}"
            done
        done
    done
    for words in 1 10 100; do
        row "10 million lines of 3 to 7 bytes" "$words" rare --lines 10000000 --short-lines --hit-every 10000
    done
    # One line against the same bytes with line breaks; then a close (SIGTERM) while the one
    # line of 256 MiB is being read and searched, a tenth of a second into it.
    worst_long=0
    long_close_max=nan
    for mib in 64 256; do
        row "mostly ASCII, $mib MiB with line breaks" 10 rare --mib "$mib" --hit-every 10000
        breaks_end=$last_end
        keep_page=1 one_line=1 row "mostly ASCII, one line of $mib MiB" 10 rare --mib "$mib" \
            --hit-every 10000
        worst_long=$(awk -v a="$worst_long" -v b="$(ratio "$last_end" "$breaks_end")" \
            'BEGIN { print (b > a) ? b : a }')
        if [ "$mib" = 256 ]; then
            long_data="$work/data-long"
            mkdir -p "$long_data"
            printf '%s\n' "$page_base/page.html" >"$long_data/websites.dat"
            cp "$work/words" "$long_data/words.dat"
            long_close_max=0
            for _ in 1 2 3; do
                s=$(field seconds "$($timeline close-in-download --after 0.1 "$cli" \
                    --data-dir "$long_data" --rate 0)")
                long_close_max=$(awk -v a="$long_close_max" -v b="$s" \
                    'BEGIN { print (b > a || b != b) ? b : a }')
            done
        fi
        rm -f "$work/pages/page.html"
    done
fi

# The text mode: the real documentation and deep nesting, against the pipelines that give a
# page's text. Times are until each command has ended; memory is tarvolk-cli's peak.
text_words=$work/text-words
printf '%s\n' deprecated coroutine "standard library" asyncio "keyword argument" >"$text_words"
doc_page() { # file MiB: the documentation's pages one after the other, cut at MiB
    /usr/bin/python3 - "$1" "$2" <<'PY'
import glob, sys
files = sorted(glob.glob("/usr/share/doc/python3.11/html/**/*.html", recursive=True))
if not files:
    sys.exit("compare.sh: /usr/share/doc/python3.11/html is missing (python3.11-doc)")
target, written = int(sys.argv[2]) << 20, 0
with open(sys.argv[1], "wb") as out:
    while written < target:
        for name in files:
            data = open(name, "rb").read()[: target - written]
            out.write(data)
            written += len(data)
            if written >= target:
                break
PY
}
nested_page() { # file depth
    /usr/bin/python3 -c 'import sys; d = int(sys.argv[2]); open(sys.argv[1], "w").write("<div>" * d + "<p>the coroutine is deprecated</p>" + "</div>" * d + "\n")' "$1" "$2"
}
text_measure() { # page: medians of tarvolk text end, tarvolk source end, lxml, w3m; peak MiB
    local url=$page_base/$1 data=$work/data-text
    rm -rf "$data"
    mkdir -p "$data"
    printf '%s\n' "$url" >"$data/websites.dat"
    cp "$text_words" "$data/words.dat"
    local t=() s=() l=() w=() tm=() line
    for _ in $(seq "$runs"); do
        line=$(TIMELINE_STDERR=$work/stderr $timeline last-output /usr/bin/time -f %M \
            -o "$work/mem" "$cli" --data-dir "$data" --once --rate 0 --mode text)
        ended_cleanly "$line"
        t+=("$(field end "$line")")
        tm+=("$(cat "$work/mem")")
        line=$(TIMELINE_STDERR=$work/stderr $timeline last-output \
            "$cli" --data-dir "$data" --once --rate 0 --mode source)
        ended_cleanly "$line"
        s+=("$(field end "$line")")
        line=$($timeline last-output bash -c "curl -s '$url' | /usr/bin/python3 -c 'import sys, lxml.html; sys.stdout.write(lxml.html.fromstring(sys.stdin.buffer.read()).text_content())' | rg -F -i -f '$text_words'")
        l+=("$(field end "$line")")
        line=$($timeline last-output bash -c "w3m -dump -T text/html '$url' | rg -F -i -f '$text_words'")
        w+=("$(field end "$line")")
    done
    echo "$(printf '%s\n' "${t[@]}" | median) $(printf '%s\n' "${s[@]}" | median)" \
        "$(printf '%s\n' "${l[@]}" | median) $(printf '%s\n' "${w[@]}" | median)" \
        "$(printf '%s\n' "${tm[@]}" | sort -g | tail -1 | awk '{ printf "%.0f\n", $1 / 1024 }')"
}
text_worst_rate=""
text_worst_mem=0
text_worst_source=0
text_row() { # label page-file MiB-for-the-rate (0: no rate)
    local label=$1 page=$2 mib=$3 m rate=""
    m=$(text_measure "$page")
    set -- $m
    if [ "$mib" != 0 ]; then
        rate=$(awk -v m="$mib" -v t="$1" 'BEGIN { printf "%.0f", m * 1.048576 / t }')
        # The start-up (about 20 ms) is most of a small page's time: the goal is a rate on
        # pages of 32 MiB and more.
        if [ "$mib" -ge 32 ]; then
            text_worst_rate=$(awk -v a="$text_worst_rate" -v b="$rate" 'BEGIN { print (a == "" || b < a) ? b : a }')
        fi
        text_worst_source=$(awk -v a="$text_worst_source" -v b="$(ratio "$1" "$2")" 'BEGIN { print (b > a) ? b : a }')
    fi
    text_worst_mem=$(awk -v a="$text_worst_mem" -v b="$5" 'BEGIN { print (b > a) ? b : a }')
    printf '| %s | %s s | %s | %s MiB | %s s | %s s | %s s | %s |\n' "$label" "$1" \
        "${rate:+$rate MB/s}" "$5" "$2" "$3" "$4" "$(ratio "$3" "$1")" | tee -a "$work/text-table"
}
if [[ " $sections " == *" text "* ]]; then
    echo "text mode, medians of $runs runs, pages from $page_server on 127.0.0.1" >&2
    {
        echo
        echo "| text mode | tarvolk-cli --mode text | rate | tarvolk MiB | source mode | curl \| lxml \| rg | w3m -dump \| rg | lxml ÷ tarvolk |"
        echo "|---|---|---|---|---|---|---|---|"
    } | tee "$work/text-table"
    for mib in 8 32 64; do
        doc_page "$work/pages/doc.html" "$mib"
        text_row "the documentation, $mib MiB" doc.html "$mib"
    done
    doc_page "$work/pages/doc.html" 96
    text_row "a document of 96 MiB" doc.html 96
    rm -f "$work/pages/doc.html"
    for depth in 10000 30000 100000; do
        nested_page "$work/pages/nested.html" "$depth"
        text_row "<div> nested $depth deep" nested.html 0
    done
    rm -f "$work/pages/nested.html"
    cat "$work/text-table" >>"$table"
fi

echo "running the benchmarks ..." >&2
"$bench" --benchmark_filter="BM_FindMatches|BM_Fetch|BM_AlertRule" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>&1
python3 - "$work/bench.json" >"$work/bench.md" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
pages = {0: "mostly ASCII", 1: "mostly Cyrillic", 2: "lines of 3 to 7 bytes"}
scanners = {0: "chosen", 1: "Vectorscan", 2: "keyed automaton", 3: "lowered automaton"}
find = {}
rules = {}
other = []
for b in runs:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/real_time")[0]
    if name.startswith("BM_AlertRule"):
        args = dict(part.split(":") for part in name.split("/")[1:])
        rules[(int(args["rule"]), int(args["options"]), int(args["hit_every"]))] = b["real_time"]
        continue
    if name.startswith("BM_FindMatches"):
        args = dict(part.split(":") for part in name.split("/")[1:])
        key = (int(args["page"]), int(args["hit_every"]), int(args["words"]), int(args["scanner"]))
        find[key] = b["bytes_per_second"] / 1e9
    else:
        ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
        peak = f"peak {b['peak_rss_MiB']:.1f} MiB" if "peak_rss_MiB" in b else b.get("error_message", "")
        other.append(f"| {name[3:]} | {ms:.1f} ms | {peak} |")
print("| matcher alone, 64 MiB, GB/s | hits | scanner | 1 word | 10 words | 100 words |")
print("|---|---|---|---|---|---|")
for page in pages:
    for every in (10000, 10):
        for scanner in scanners:
            cells = [f"{find[(page, every, w, scanner)]:.2f}" if (page, every, w, scanner) in find
                     else "" for w in (1, 10, 100)]
            hits = "rare" if every > 10 else "common"
            print(f"| {pages[page]} | {hits} | {scanners[scanner]} | " + " | ".join(cells) + " |")
print()
print("| fetch benchmark (64 MiB from 127.0.0.1) | time | memory |")
print("|---|---|---|")
print("\n".join(other))
# The alert rules and the word options, each as a run searches a page it has seen before.
rule_rows = {(0, 0): "once", (1, 0): "new-lines", (2, 0): "appears", (0, 1): "once, every word whole",
             (0, 2): "once, 1 of the 100 words a pattern", (0, 3): "once, 10 of the 100 words patterns"}
print()
print("| alert rule and word options, 64 MiB, 100 words, ms | hits rare | hits common |")
print("|---|---|---|")
for key, label in rule_rows.items():
    cells = [f"{rules[key + (every,)]:.1f}" if key + (every,) in rules else "" for every in (10000, 10)]
    print(f"| {label} | " + " | ".join(cells) + " |")
def over_once(rule, every):
    base, cost = rules.get((0, 0, every)), rules.get((rule, 0, every))
    return f"{cost / base:.2f}" if base and cost else "nan"
# The per-byte cost of short lines against long ones, the chosen scanner, rare hits.
worst = max(find[(0, 10000, w, 0)] / find[(2, 10000, w, 0)] for w in (1, 10, 100)
            if (0, 10000, w, 0) in find and (2, 10000, w, 0) in find)
low_ascii = min(find.get((0, 10000, w, 0), 0) for w in (1, 10, 100))
low_cyrillic = min(find.get((1, 10000, w, 0), 0) for w in (1, 10, 100))
print()
print(f"=matcher alone, mostly ASCII, slowest of 1/10/100 words (goal >= 1.5 GB/s)|{low_ascii:.2f}")
print(f"=matcher alone, mostly Cyrillic, slowest of 1/10/100 words (goal >= 0.6 GB/s)|{low_cyrillic:.2f}")
print(f"=matcher alone, cost per byte of short lines / long lines (goal <= 1.5)|{worst:.2f}")
for every, hits in ((10000, "rare"), (10, "common")):
    print(f"=new-lines / once, hits {hits} (goal <= 1.10)|{over_once(1, every)}")
    print(f"=appears / once, hits {hits} (goal <= 1.10)|{over_once(2, every)}")
whole = rules.get((0, 1, 10)), rules.get((0, 0, 10))
print(f"=every word whole / none, hits common (goal: nothing measurable)|"
      + (f"{whole[0] / whole[1]:.2f}" if all(whole) else "nan"))
PY
grep -v '^=' "$work/bench.md" | tee -a "$table"

# A stop during the countdown: SIGINT at several points of a one-second pause.
stop_data="$work/data-stop"
mkdir -p "$stop_data"
printf '%s\n' "$base/small.html" >"$stop_data/websites.dat"
printf 'stock\n' >"$stop_data/words.dat"
stop_max=0
for delay in 0.0 0.25 0.5 0.75 0.95; do
    s=$(field seconds "$($timeline stop-in-countdown "$delay" "$cli" --data-dir "$stop_data" --rate 5)")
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
    close_max=$(awk -v a="$close_max" -v b="$s" 'BEGIN { print (b > a || b != b) ? b : a }')
done

echo
echo "goals"
figure "whole path to the end, worst tarvolk-cli / curl | rg (goal <= 1.0)" "$worst_rg"
figure "whole path to the end, worst tarvolk-cli / curl, 64 and 256 MiB (goal <= 2.0)" "$worst_curl"
figure "tarvolk-cli peak memory on 256 MiB pages, MiB (goal < 64)" "$worst_mem"
grep '^=' "$work/bench.md" | while IFS='|' read -r label value; do
    figure "${label:1}" "$value"
done
if [[ " $sections " == *" text "* ]]; then
    figure "text mode, whole path, slowest rate at 32 MiB and more, MB/s (goal >= 200)" "$text_worst_rate"
    figure "text mode on the documentation, worst time / source mode (goal <= 3)" "$text_worst_source"
    figure "text mode peak memory, MiB (goal < 64)" "$text_worst_mem"
fi
figure "slowest stop in the countdown, seconds (goal <= 1.1)" "$stop_max"
figure "slowest exit on SIGTERM in a stalled download, seconds (goal <= 2)" "$close_max"
if [ -n "${worst_long:-}" ]; then
    figure "one line / the same bytes with line breaks, worst of 64 and 256 MiB (goal <= 1.5)" "$worst_long"
    figure "slowest exit on SIGTERM in a 256 MiB line's search, seconds (goal <= 0.5)" "$long_close_max"
fi
if [ -n "$table_file" ]; then
    cp "$table" "$table_file"
fi

# The rendered mode's rows and goals, from its own script (a build with the page renderer).
echo
echo "rendered mode"
bench/rendered.sh --runs "$runs"

if [ -f "$work/failed" ]; then
    echo >&2
    echo "compare.sh: runs that ended with an error (their rows say FAILED):" >&2
    cat "$work/failed" >&2
    exit 1
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Soak run of tarvolk-cli: 20 local sites (10 pages of a few hundred KB on a server on
# 127.0.0.1, 10 addresses that refuse the connection) and 100 words, rate 0, for a bounded
# time, then SIGINT. Checks that the memory stays flat (start and end RSS are printed), that
# the counters in the halt line match what was printed, that every error was printed once, and
# that each (site, word) pair gave exactly one record.
#   tests/soak/soak.sh [--seconds N] [--cli PATH]      (defaults: 40, build/release's)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=40
cli=build/release/cli/tarvolk-cli
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    *) echo "usage: tests/soak/soak.sh [--seconds N] [--cli PATH]" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d /tmp/tarvolk-soak-XXXXXX)
server_pid=""
cli_pid=""
cleanup() {
    [ -n "$cli_pid" ] && kill "$cli_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/data"
# Page i holds words 5i .. 5i+4 once each, among filler lines; words 50..99 are on no page.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
words = ["soakword%02d" % i for i in range(100)]
filler = "".join("<p>filler line %d of a page that is only here to be searched</p>\n" % n
                 for n in range(4000))
for page in range(10):
    hits = "".join("<p>Here is %s in capitals: %s</p>\n" % (words[5 * page + k], words[5 * page + k].upper())
                   for k in range(5))
    with open("%s/www/page%d.html" % (work, page), "w") as f:
        f.write(filler[: len(filler) // 2] + hits + filler[len(filler) // 2 :])
with open("%s/data/words.dat" % work, "w", newline="") as f:
    f.write("".join(w + "\r\n" for w in words))
PY

# The web server: prints its port once it listens.
python3 -u - "$work/www" >"$work/server.out" 2>"$work/server.err" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.log_message = lambda *args: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 100); do [ -s "$work/server.out" ] && break; sleep 0.05; done
port=$(head -n1 "$work/server.out")
refused=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

: >"$work/data/websites.dat"
for i in $(seq 0 9); do
    printf 'http://127.0.0.1:%s/page%d.html\r\n' "$port" "$i" >>"$work/data/websites.dat"
    printf 'http://127.0.0.1:%s/refused-%d\r\n' "$refused" "$i" >>"$work/data/websites.dat"
done

# A soak is a burst on purpose: no delay between two requests to the one host.
printf 'fetch.host_delay = 0\n' >"$work/data/preferences.conf"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

env no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 "$cli" --data-dir "$work/data" --rate 0 \
    >"$work/out.txt" 2>"$work/err.txt" &
cli_pid=$!
# Start RSS: once every site has had its first attempt (the memory of a full round is in use).
until [ "$(grep -c ' Checking ' "$work/err.txt" || true)" -ge 21 ]; do
    kill -0 "$cli_pid" 2>/dev/null || { cat "$work/err.txt" >&2; echo "soak: tarvolk-cli ended early" >&2; exit 1; }
    sleep 0.2
done
start_rss=$(rss_kb "$cli_pid")
max_rss=$start_rss
end_time=$((SECONDS + seconds))
while [ $SECONDS -lt $end_time ]; do
    sleep 1
    now=$(rss_kb "$cli_pid")
    [ "$now" -gt "$max_rss" ] && max_rss=$now
done
end_rss=$(rss_kb "$cli_pid")
kill -INT "$cli_pid"
status=0
wait "$cli_pid" || status=$?
cli_pid=""

fail() { echo "soak: FAILED: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
halt=$(grep ' Search Halted ' "$work/err.txt" || true)
[ -n "$halt" ] || fail "no halt line"
attempts=$(sed -E 's/.*Download Attempts ([0-9]+).*/\1/' <<<"$halt")
errors=$(sed -E 's/.*Download Errors ([0-9]+).*/\1/' <<<"$halt")
checked=$(grep -c ' Checking ' "$work/err.txt" || true)
refused_checked=$(grep -c " Checking http://127.0.0.1:$refused/" "$work/err.txt" || true)
error_lines=$(grep -c '^error: ' "$work/err.txt" || true)
wrong_errors=$(grep '^error: ' "$work/err.txt" | grep -vc "^error: Unable to open requested URL - http://127.0.0.1:$refused/refused-[0-9] (Connection refused)$" || true)
records=$(wc -l <"$work/out.txt")
unique_records=$(sort -u "$work/out.txt" | wc -l)
good_checked=$((checked - refused_checked))

echo "soak: ${seconds} s, $attempts attempts ($good_checked pages, $refused_checked refused), $errors errors, $records records"
echo "soak: RSS at start ${start_rss} kB, at end ${end_rss} kB, highest ${max_rss} kB"
# The counters run 0 to 10000 and then start again at 0 (a fast machine gets past that with
# --rate 0), so they are compared with the printed lines modulo 10001.
wrap=10001
[ "$attempts" -eq $((checked % wrap)) ] || fail "halt line counts $attempts attempts, $checked were printed"
[ "$errors" -eq $((refused_checked % wrap)) ] || fail "$errors errors counted, $refused_checked refused attempts"
[ $((error_lines % wrap)) -eq "$errors" ] || fail "$error_lines error lines for $errors errors"
[ "$wrong_errors" -eq 0 ] || fail "$wrong_errors error lines of the wrong text"
[ "$errors" -gt 20 ] || echo "soak: note: fewer than 21 errors, the error list never reached its cap"
[ "$records" -eq "$unique_records" ] || fail "a record was printed twice"
[ "$records" -eq 50 ] || fail "$records records, expected one for each of the 50 words on a page"
grep -qv '^soakword' "$work/out.txt" && fail "a record does not start with its word"
# Flat: the end may not stand more than 10 % (plus 4 MB of noise) above the start.
[ "$end_rss" -le $((start_rss + start_rss / 10 + 4096)) ] || fail "memory grew from ${start_rss} kB to ${end_rss} kB"
echo "soak: passed"

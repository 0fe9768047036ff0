#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""How short the rendered mode's quiet time may be, measured on real pages.

Serves the HTML documentation Debian ships (python3.11-doc, with its search pages, whose results
a script writes after the load) from 127.0.0.1 through bench/serve.py, renders each page with
the page renderer at a quiet time of 1000 ms and at each shorter one asked for, and counts the
pages whose text differs from the 1000 ms one, with the time each quiet time took for all pages.
Benchmarks only: nothing here is a test.

Usage: settle.py RENDERER [QUIET_MS ...]      (default quiet times 1000 0 50 100: the first row
                                               shows what differs between two runs alike)
"""
import hashlib
import os
import subprocess
import sys
import time

DOCS = "/usr/share/doc"
PAGES = [
    "python3.11/html/search.html?q=open",
    "python3.11/html/search.html?q=socket",
    "python3.11/html/search.html?q=thread",
    "python3.11/html/search.html?q=json",
    "python3.11/html/search.html?q=print",
    "python3.11/html/library/functions.html",
    "python3.11/html/library/os.html",
    "python3.11/html/tutorial/index.html",
    "python3.11/html/library/stdtypes.html",
    "python3.11/html/reference/datamodel.html",
    "python3.11/html/genindex-F.html",
    "python3.11/html/index.html",
]


def render(renderer, base, quiet):
    """The digest of each page's text and the time for all of them."""
    env = dict(os.environ)
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    helper = subprocess.Popen([renderer, "--quiet-ms", str(quiet)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    digests = []
    start = time.monotonic()
    for page in PAGES:
        helper.stdin.write(f"page {base}/{page}\n".encode())
        helper.stdin.flush()
        header = helper.stdout.readline().decode().split()
        text = b""
        if header and header[0] == "rendered":
            length = int(header[2])
            while len(text) < length:
                text += helper.stdout.read1(length - len(text))
        else:
            text = " ".join(header).encode()
        digests.append(hashlib.sha256(text).hexdigest())
    took = time.monotonic() - start
    helper.stdin.close()
    helper.wait()
    return digests, took


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    renderer = sys.argv[1]
    quiets = [int(q) for q in sys.argv[2:]] or [1000, 0, 50, 100]
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "serve.py"),
                               DOCS], stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline())
        base = f"http://127.0.0.1:{port}"
        reference, took = render(renderer, base, 1000)
        print(f"| quiet time | pages whose text differs from 1000 ms (of {len(PAGES)}) | time for all |")
        print("|---|---|---|")
        print(f"| 1000 ms | - | {took:.2f} s |")
        for quiet in quiets:
            digests, took = render(renderer, base, quiet)
            differ = [PAGES[i] for i, (a, b) in enumerate(zip(digests, reference)) if a != b]
            names = f" ({', '.join(differ)})" if differ else ""
            print(f"| {quiet} ms | {len(differ)}{names} | {took:.2f} s |")
    finally:
        server.kill()
        server.wait()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A local HTTP server for bench/compare.sh, on 127.0.0.1 only.

Serves the files of one folder, and /stall, which sends its headers and one line and then
nothing until the client goes away. Prints the port it listens on, then serves until killed.
Usage: serve.py FOLDER
"""
import functools
import http.server
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"the start of a page that never ends\n")
            self.wfile.flush()
            try:
                for _ in range(600):  # ten minutes at most
                    time.sleep(1)
                    if self.rfile.peek(1) == b"":  # the client has gone
                        return
            except OSError:
                return
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Timing helpers for bench/compare.sh: each prints one line of key=value figures.

  timeline.py last-output COMMAND...    seconds until the last byte of standard output (the last
                                        record printed; until the end when it prints nothing),
                                        seconds until the command has ended (end), lines
                                        printed, the peak RSS of the command (the largest of
                                        its processes) in MiB; its standard error goes to the
                                        file $TIMELINE_STDERR when that is set
  timeline.py stop-in-countdown DELAY COMMAND...
                                        waits for the countdown line on standard error, then
                                        DELAY seconds, sends SIGINT and reports the seconds until
                                        the halt line
  timeline.py close-in-download [--after SECONDS] COMMAND...
                                        waits for the checking line, then half a second (or
                                        SECONDS), sends SIGTERM and reports the seconds until
                                        the program ends (nan when it ended before)
"""
import os
import selectors
import signal
import subprocess
import sys
import time


def last_output(argv):
    start = time.monotonic()
    errors = os.environ.get("TIMELINE_STDERR")
    err = open(errors, "wb") if errors else subprocess.DEVNULL
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=err)
    last = None
    lines = 0
    fd = proc.stdout.fileno()
    while True:
        chunk = os.read(fd, 1 << 16)
        if not chunk:
            break
        last = time.monotonic()
        lines += chunk.count(b"\n")
    _, status, usage = os.wait4(proc.pid, 0)
    ended = time.monotonic()
    if errors:
        err.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    seconds = (last if last is not None else ended) - start
    print(f"seconds={seconds:.3f} end={ended - start:.3f} lines={lines} "
          f"peak_rss_mib={usage.ru_maxrss / 1024:.1f} status={proc.returncode}")


class Watched:
    """A child whose standard error is read line by line with a deadline."""

    def __init__(self, argv):
        self.proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.buffer = b""
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stderr, selectors.EVENT_READ)

    def wait_for(self, text, longest):
        deadline = time.monotonic() + longest
        while text not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                return None
            chunk = os.read(self.proc.stderr.fileno(), 1 << 16)
            if not chunk:
                return None
            self.buffer += chunk
        return time.monotonic()

    def finish(self, longest):
        try:
            self.proc.wait(longest)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None
        return time.monotonic()


def stop_in_countdown(delay, argv):
    child = Watched(argv)
    if child.wait_for(b"Checking next web page in", 30) is None:
        child.finish(0)
        print("seconds=nan problem=no-countdown")
        return
    time.sleep(delay)
    child.buffer = b""
    sent = time.monotonic()
    child.proc.send_signal(signal.SIGINT)
    halted = child.wait_for(b"Search Halted", 10)
    child.finish(5)
    seconds = (halted - sent) if halted is not None else float("nan")
    print(f"seconds={seconds:.3f}")


def close_in_download(argv):
    after = 0.5
    if argv[:1] == ["--after"]:
        after = float(argv[1])
        argv = argv[2:]
    child = Watched(argv)
    if child.wait_for(b"Checking ", 30) is None:
        child.finish(0)
        print("seconds=nan problem=no-checking-line")
        return
    time.sleep(after)
    if child.proc.poll() is not None:  # over before the close: nothing measured
        print("seconds=nan problem=ended-before-the-close")
        return
    sent = time.monotonic()
    child.proc.send_signal(signal.SIGTERM)
    ended = child.finish(10)
    seconds = (ended - sent) if ended is not None else float("nan")
    print(f"seconds={seconds:.3f} status={child.proc.returncode}")


def main():
    what = sys.argv[1]
    if what == "last-output":
        last_output(sys.argv[2:])
    elif what == "stop-in-countdown":
        stop_in_countdown(float(sys.argv[2]), sys.argv[3:])
    elif what == "close-in-download":
        close_in_download(sys.argv[2:])
    else:
        sys.exit(f"timeline.py: unknown measurement {what}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""A real SMTP server that greylists: Debian's aiosmtpd on 127.0.0.1, plain SMTP, answering
451 to the first RCPT TO it is sent and taking every later one. Each message it takes is stored
as DIR/message-N.eml; it prints "READY" once it listens and runs until its standard input
closes.

Usage: greylisting_smtp_server.py DIR PORT
"""
import os
import sys

from aiosmtpd.controller import Controller

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from starttls_smtp_server import Store, serve  # noqa: E402  (each message kept as a file)


class Greylist(Store):
    def __init__(self, folder):
        super().__init__(folder)
        self.refused = False

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if not self.refused:
            self.refused = True
            return "451 4.7.1 Greylisted, please try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    serve(Controller(Greylist(folder), hostname="127.0.0.1", port=port))


if __name__ == "__main__":
    main()

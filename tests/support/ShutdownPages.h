// SPDX-License-Identifier: Apache-2.0
#pragma once
// The pages the shutdown tests' web server answers with, each holding a run in one phase while
// the program is closed: one line and then nothing (a download in progress), 16 MB whose search
// takes seconds (a search in progress), or a short page with a hit (what comes after it: the
// email wait, the countdown). Served on the RawHttpServer's thread.

#include "tests/support/RawHttpServer.h"

#include <atomic>
#include <string>

enum class ShutdownPage { Stalls, LongSearch, Hit };

// Answers the request on `peer` with `page`; `sent` becomes true once the page (for Stalls, its
// first line) has gone out.
inline void ServeShutdownPage(RawHttpServer::Peer& peer, ShutdownPage page,
                              std::atomic<bool>& sent) {
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    if (!peer.ReadRequest())
        return;
    switch (page) {
    case ShutdownPage::Stalls:
        if (peer.Send(headers + "Content-Length: 100000\r\n\r\nstock here\n"))
            sent = true;
        peer.Hang();
        return;
    case ShutdownPage::LongSearch: {
        std::string block;
        for (int i = 0; i < 1024; ++i)
            block += std::string(99, 'w') + "\n";
        const int blocks = 160;
        if (!peer.Send(headers + "Content-Length: " + std::to_string(block.size() * blocks) +
                       "\r\n\r\n"))
            return;
        for (int i = 0; i < blocks; ++i)
            if (!peer.Send(block))
                return;
        sent = true;
        return;
    }
    case ShutdownPage::Hit:
        peer.Send(headers + "Content-Length: 11\r\n\r\nstock here\n");
        sent = true;
        return;
    }
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The rendered match mode's reading of pages: the page renderer (the helper program
// tarvolk-render, which loads pages in a browser engine off screen and answers with their
// visible text) is run as a child process in a process group of its own and kept for the run,
// taking the run's pages one at a time. The whole group is killed when a page's time is up,
// when an answer is too long or makes no sense, at once when the program is closing, and when
// this object goes (the run has ended); it is started again for the next page after that, when
// it has ended by itself (a crash), and after a number of pages or above a memory bound, so a
// fault of the browser costs one page. The time and memory bounds are real: nothing of the
// browser runs in the program. Owned and used by the monitoring worker on its thread.

#include "core/Limits.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class FetchAbort;
class LineStore;

class PageRenderer {
public:
    struct Limits {
        // The page's load must finish within this (a page that never does is an error entry)
        // ...
        std::chrono::milliseconds loadTimeout{60000};
        // ... and then nothing of it be pending and its document stay unchanged for this long,
        // or the settle time pass, before its text is taken.
        std::chrono::milliseconds quiet{50};
        std::chrono::milliseconds settle{5000};
        // The helper's start and the page's own hand-over, on top of the two above, before the
        // helper is taken to hang and killed.
        std::chrono::milliseconds grace{15000};
        // The most text a page may have, as for a download.
        std::size_t maxTextBytes = ::Limits::kMaxPageBytes;
        // What each process of the browser may hold (its data segment).
        std::size_t memoryBytes = std::size_t{4} << 30;
        // A fresh helper after this many pages, or once the helper holds more than this in
        // memory after a page: what a browser leaks stays bounded over a long run.
        int pagesPerHelper = 200;
        std::size_t restartAboveBytes = std::size_t{1} << 30;
    };

    enum class Result {
        Rendered,   // `lines` holds the page's text lines
        OpenFailed, // the page could not be opened: the open-failure entry, with the reason
        Failed,     // it could not be rendered in its bounds: an entry of its own, with the reason
        Stopped,    // the program is closing
    };

    struct Outcome {
        Result result = Result::Failed;
        long status = 0;    // the HTTP status of a rendered page (200 for a local file)
        std::string reason; // why it was not rendered
        // Of a rendered page: the address it ended at (empty: the one asked for), and with the
        // login the cookies of its host as the browser left them, as cookie file lines.
        std::string finalAddress;
        std::vector<std::string> cookies;
    };

    // Renders with the helper at `helper`; the helper starts with the first page. A
    // `cookieFile` is the kept login's (CookieJar), for the pages that carry it.
    PageRenderer(std::string helper, const Limits& limits, std::string cookieFile = {});
    // Ends the helper and its browser at once.
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Renders `address` (http, https or a local regular file; anything else is refused before
    // the helper is asked) and adds the text lines of the page to `lines`: one line per line of
    // the visible text, white space runs made one space, empty lines dropped. `abort`, when
    // given, ends the render, and the helper, at once. With `login`, the browser sends the kept
    // login's cookies for the page's host. `headers` ("Name: value") go with the requests to
    // the page's host.
    Outcome Render(const std::string& address, LineStore& lines, FetchAbort* abort,
                   bool login = false, const std::vector<std::string>& headers = {});

private:
    class Helper;

    const std::string m_helperPath;
    const Limits m_limits;
    const std::string m_cookieFile;
    std::unique_ptr<Helper> m_helper;
    int m_pages = 0; // rendered by the helper that runs
};

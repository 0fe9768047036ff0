// SPDX-License-Identifier: Apache-2.0
#pragma once
// The rendered match mode's reading of one page: the page renderer (the helper program
// tarvolk-render, which loads the page in a browser engine off screen and prints its visible
// text) is run as a child process in a process group of its own, its answer read up to the page
// cap, and the whole group killed when the time is up, when the answer is too long, or at once
// when the program is closing. The time and memory bounds are real: nothing of the browser runs
// in the program. Plain functions, called by the monitoring worker on its thread.

#include "core/Limits.h"

#include <chrono>
#include <cstddef>
#include <string>

class FetchAbort;
class LineStore;

namespace PageRenderer {

struct Limits {
    // The page's load must finish within this (a page that never does is an error entry) ...
    std::chrono::milliseconds loadTimeout{60000};
    // ... and its document then stay unchanged for this long, or the settle time pass, before
    // its text is taken.
    std::chrono::milliseconds quiet{500};
    std::chrono::milliseconds settle{5000};
    // The helper's own start and end, on top of the two above, before it is killed.
    std::chrono::milliseconds grace{15000};
    // The most text a page may have, as for a download.
    std::size_t maxTextBytes = ::Limits::kMaxPageBytes;
    // What each process of the browser may hold (its data segment).
    std::size_t memoryBytes = std::size_t{4} << 30;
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
};

// Renders `address` (http, https or a local regular file; anything else is refused before a
// process starts) with the helper at `helper`, and adds the text lines of the page to `lines`:
// one line per line of the visible text, white space runs made one space, empty lines dropped.
// `abort`, when given, ends the render at once. With a `cookieFile` (the kept login), the
// browser sends its cookies for the page's host.
Outcome Render(const std::string& helper, const std::string& address, LineStore& lines,
               FetchAbort* abort, const Limits& limits = {}, const std::string& cookieFile = {});

} // namespace PageRenderer

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The console's platform parts for tarvolk-cli: whether a stream is a terminal (the bell rings
// only there) and what writing into a closed pipe does. Everything that differs between Linux
// and Windows about the console's streams lives here; the signals live in SignalPipe.

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace Terminal {

inline bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return ::_isatty(::_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) == 1;
#endif
}

// A reader that goes away (tarvolk-cli | head) must not end the program mid-run: writes then
// fail instead. Windows has no SIGPIPE; its writes fail already.
inline void IgnoreBrokenPipe() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace Terminal

// SPDX-License-Identifier: Apache-2.0
#pragma once
// What one download attempt of one site came to, as the worker reports it to its host for the
// per-site status table. A plain value.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

struct SiteCheck {
    int siteIndex = 0; // in the run's site list
    std::string address;
    std::time_t started = 0;           // when the attempt began (wall clock)
    std::chrono::milliseconds took{0}; // opening, reading and searching
    long httpStatus = 0;               // of the final response; 0 for a file or a failed open
    std::uint64_t bytes = 0;           // of page text read (after any charset conversion)
    bool failed = false;               // the page could not be opened or read whole
    bool stoppedByUser = false;        // a stop-now ended it
    // Counted as a download error: the page could not be opened or read. An error status (a
    // 404, a server that asks to wait) or a close leaves an entry but is none.
    bool downloadError = false;
    std::string error;  // what went wrong, when something did
    int newRecords = 0; // records the attempt made
};

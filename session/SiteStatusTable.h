// SPDX-License-Identifier: Apache-2.0
#pragma once
// The status of each site of a run: when it was last checked, how long that took, the HTTP
// status and bytes it brought, its last error, its failures in a row and when it last gave a
// new record. Kept for the run by the session on the main thread, from what the worker reports
// (SiteCheck); a plain value that the front ends show.

#include "engine/run/SiteCheck.h"

#include <ctime>
#include <string>
#include <vector>

class SiteStatusTable {
public:
    struct Row {
        std::string address;
        bool checked = false; // at least one attempt is over
        std::time_t lastCheck = 0;
        long tookMs = 0;
        long httpStatus = 0;
        std::uint64_t bytes = 0;
        std::string lastError; // of the latest failed attempt, kept after later successes
        std::time_t lastErrorAt = 0;
        int failuresInRow = 0;
        std::time_t lastMatch = 0; // 0: no record yet in this run
        int records = 0;           // records of the run on this site
    };

    // A new run: one unchecked row per site, in list order.
    void Reset(const std::vector<std::string>& addresses);
    // One attempt is over; an index outside the rows is ignored.
    void Update(const SiteCheck& check);

    const std::vector<Row>& Rows() const { return m_rows; }

    // "2024-05-01 14:03:07" in local time, or "-" for 0.
    static std::string LocalTime(std::time_t moment);

private:
    std::vector<Row> m_rows;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The rule that a word gives at most one record per site and run: the table of (site, word)
// pairs already recorded since the run began. The run owns one, clears it when it starts and
// marks each pair as its record is made; the entries never go back within the run. Sized for
// the longest lists a run takes: a pair outside the table is never recorded. Worker thread only.

#include "core/Limits.h"

#include <array>
#include <cstddef>

class ReportedOncePerRun {
public:
    static constexpr int kMaxSites = Limits::kMaxSites;
    static constexpr int kMaxWords = Limits::kMaxWords;
    static constexpr int kTableSize = kMaxSites * kMaxWords;

    ReportedOncePerRun() { Clear(); }

    // Every entry back to 0: a new run.
    void Clear() { m_bReported.fill(0); }
    // True while the pair is in the table and has not been recorded in this run.
    bool CanRecord(int site, int word) const {
        const std::size_t at = Entry(site, word);
        return at < m_bReported.size() && m_bReported[at] == 0;
    }
    // The pair has been recorded; nothing for a pair outside the table.
    void MarkReported(int site, int word) {
        if (const std::size_t at = Entry(site, word); at < m_bReported.size())
            m_bReported[at] = 1;
    }

private:
    // Entry site × 100 + word, or past the end for a pair outside the table.
    static std::size_t Entry(int site, int word) {
        if (site < 0 || site >= kMaxSites || word < 0 || word >= kMaxWords)
            return static_cast<std::size_t>(kTableSize);
        return static_cast<std::size_t>(site * kMaxWords + word);
    }

    std::array<int, kTableSize> m_bReported;
};

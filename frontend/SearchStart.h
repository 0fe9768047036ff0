// SPDX-License-Identifier: Apache-2.0
#pragma once
// The window-free steps of the start command, shared by both programs: the rate with its
// default, and the copy of the user's lists into the document for a new run, capped at the
// match finder's table of 20 sites by 100 words.

#include "core/Limits.h"

#include <string>

class CWexDoc;

namespace SearchStart {

inline constexpr int kMaxSites = Limits::kMaxSites;
inline constexpr int kMaxWords = Limits::kMaxWords;
inline constexpr int kDefaultRate = Limits::kDefaultRate;

inline constexpr const char* kNoWebSite = "A web site must be entered to perform a search";
inline constexpr const char* kNoSearchWord =
    "A search word or phrase must be entered to perform a search";

struct RunLists {
    int sitesLeftOut = 0; // entries of g_webSites past the first kMaxSites
    int wordsLeftOut = 0; // entries of g_searchWords past the first kMaxWords
};

// LoadSearchRate, then a rate of 0 or below becomes kDefaultRate (not saved).
void LoadRateWithDefault();

// Resets the document for a run: site index 0, the sites and words of the settings store (at
// most kMaxSites and kMaxWords of them), both counters 0. Says what was left out.
RunLists PrepareDocument(CWexDoc& doc);

// A sentence telling the user what was left out; empty when nothing was.
std::string LeftOutMessage(const RunLists& lists);

} // namespace SearchStart

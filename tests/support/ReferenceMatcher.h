// SPDX-License-Identifier: Apache-2.0
#pragma once
// A plain, literal reading of the matching rule, for comparisons with CPageText::FindMatches:
// every word is lowered again for every line, and case is folded one code point at a time
// through utf8proc with no fast path. Slow on purpose; keep it obvious rather than quick.

#include <array>
#include <string>
#include <vector>

struct ReferenceOutcome {
    int result = 0;
    int beeps = 0;
    std::vector<std::string> records; // before the document's cut of a long address
};

class ReferenceMatcher {
public:
    ReferenceMatcher() { reported.fill(0); }

    // One download of `lines` for the site at `site`, with the run's `words`.
    ReferenceOutcome FindMatches(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& words, int site,
                                 const std::string& address, bool audible);

    std::array<int, 2000> reported;
};

std::string ReferenceLower(const std::string& text);
std::string ReferenceUpper(const std::string& text);

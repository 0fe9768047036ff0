// SPDX-License-Identifier: Apache-2.0
#include "engine/match/CandidateScanner.h"

#include <algorithm>
#include <cstring>

// Fills in and tidies a scanner's list of found words: one step walks the text from LF to LF and
// adds a fixed set of words at each line start, the other sorts the whole list, so it has to run
// after everything has been added.
void CandidateScanner::AddToEveryLine(std::string_view text, const std::vector<int>& words,
                                      std::vector<Found>& found) {
    if (words.empty())
        return;
    for (std::size_t at = 0; at < text.size();) {
        for (const int word : words)
            found.push_back({at, word});
        const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
        if (!lf)
            break;
        // For "a\nb\n" the starts are 0 and 2; the next is 4, the size, so no line follows the
        // last LF.
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
}

void CandidateScanner::SortAndMerge(std::vector<Found>& found) {
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.line != b.line ? a.line < b.line : a.word < b.word;
    });
    // unique drops only neighbours, so it relies on the sort above.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found& a, const Found& b) {
                                return a.line == b.line && a.word == b.word;
                            }),
                found.end());
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the match finder asks of a scanner: in one pass over a run of lines, which search words
// may occur in the lower-case form of each line. A scanner may name a word that does not occur
// (the match finder then checks), never leave out one that does. Built for one word list and
// used by one search at a time, on the worker's thread.

#include <cstddef>
#include <string_view>
#include <vector>

class CandidateScanner {
public:
    // A word that may occur in a line: where the line starts in the text, and the word's
    // position in the word list.
    struct Found {
        std::size_t line;
        int word;
    };

    virtual ~CandidateScanner() = default;

    // `text`: whole lines, each ended by an LF. Puts into `found`, sorted by line and then by
    // word and without repeats, each word that may occur in the lower-case form of each line:
    // a word for which IsExact is true does occur (an empty word occurs in every line), the
    // others occur only if a check finds them.
    virtual void Scan(std::string_view text, std::vector<Found>& found) = 0;
    virtual bool IsExact(int word) const = 0;

protected:
    // Adds each of `words` to every line of `text`.
    static void AddToEveryLine(std::string_view text, const std::vector<int>& words,
                               std::vector<Found>& found);
    // Sorts by line and word, and drops repeats.
    static void SortAndMerge(std::vector<Found>& found);
};

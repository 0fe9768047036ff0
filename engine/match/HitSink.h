// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the match finder reports what it finds. PageSearch keeps the matching rule (the lines in
// page order, the words in list order on one working copy per line) and tells each hit it could
// use, as data, to a HitSink; the sink decides which hits become records and makes them. Both
// live on the worker's thread for one search of one page.

#include <cstddef>
#include <string_view>

// One hit: the first place in a line where a word was found.
struct Hit {
    int site = 0;               // the site's place in the run's list
    int word = 0;               // the word's place in the run's list
    std::string_view line;      // the page's line as read, without its line end
    std::string_view lowerLine; // the same line in lower case
    // Where the word was found in the line's working copy; npos when the finder has not had to
    // look yet (the scan's word is exact), as Record always tells.
    std::size_t at = 0;
};

class HitSink {
public:
    virtual ~HitSink() = default;

    // Whether a hit of `word` on `site` could be taken now. Once a search has found something
    // and rung, the finder passes over the hits of a word that the sink does not want.
    virtual bool Wants(int site, int word) const = 0;
    // A hit the finder found; true when it is to become a record. The finder then puts the
    // found text in capitals in the line's working copy and calls Record.
    virtual bool Take(const Hit& hit) = 0;
    // The record of the hit just taken: `work` is the line's working copy with the found text,
    // `length` bytes from `at`, in capitals.
    virtual void Record(const Hit& hit, std::string_view work, std::size_t at,
                        std::size_t length) = 0;
};

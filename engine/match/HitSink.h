// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the match finder reports what it finds. PageSearch keeps the matching rule (the lines in
// page order, the words in list order on one working copy per line) and tells each hit it could
// use, as data, to a HitSink; the sink decides which hits become records and makes them. Both
// live on the worker's thread for one search of one page.

#include <cstddef>
#include <string_view>

// Gives the line of a hit in lower case, made at the first call for that line (lowering costs
// more than a sink that checks what it has seen of a line may need).
class LineLowering {
public:
    virtual ~LineLowering() = default;
    virtual std::string_view LowerOf(std::string_view line) = 0;
};

// One hit: the first place in a line where a word was found.
struct Hit {
    int site = 0;          // the site's place in the run's list
    int word = 0;          // the word's place in the run's list
    std::string_view line; // the page's line as read, without its line end
    LineLowering* lowering = nullptr;
    // Where the word was found in the line's working copy; npos when the finder has not had to
    // look yet (the scan's word is exact), as Record always tells.
    std::size_t at = 0;
    // The line's working copy holds an earlier record's capitals (later words are looked for
    // in that copy).
    bool changedCopy = false;

    // The line in lower case; valid until the finder moves to its next line.
    std::string_view LowerLine() const { return lowering->LowerOf(line); }
};

class HitSink {
public:
    virtual ~HitSink() = default;

    // Whether a hit of `word` on `site` could be taken now. Once a search has found something
    // and rung, the finder passes over the hits of a word that the sink does not want.
    virtual bool Wants(int site, int word) const = 0;
    // The finder has scanned a batch of lines and is about to tell their hits.
    virtual void BeforeHits() {}
    // Asked, before the finder confirms a candidate of a wanted word in a line (its `at` is
    // npos): true when the sink has seen this very line hold the word before in the run and
    // would not take the hit; it then counts as a hit found and not taken, unconfirmed.
    virtual bool Seen(const Hit& hit) {
        (void)hit;
        return false;
    }
    // A hit the finder found; true when it is to become a record. The finder then puts the
    // found text in capitals in the line's working copy and calls Record.
    virtual bool Take(const Hit& hit) = 0;
    // The record of the hit just taken: `work` is the line's working copy with the found text,
    // `length` bytes from `at`, in capitals.
    virtual void Record(const Hit& hit, std::string_view work, std::size_t at,
                        std::size_t length) = 0;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// A made-up page for the benchmarks: lines of 40 to 200 bytes (or as asked) of words in mixed
// case, some with letters beyond ASCII (or, for a Cyrillic page, nearly all), and a list of search
// words of which one is put into about one line in `hitEvery`. The same seed always gives the same
// page and words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SyntheticPageSpec {
    std::size_t bytes = std::size_t{64} << 20; // the body, LFs included (at most; a little less)
    int wordCount = 100;                       // search words, at most kMaxWords
    int hitEvery = 10000;                      // one line in this many holds a search word
    bool asciiWords = false;                   // search words of A to Z only
    bool cyrillic = false; // words of Cyrillic letters: a page mostly beyond ASCII
    std::size_t shortestLine = 40, longestLine = 200; // bytes, before a search word is put in
    std::size_t lines = 0; // when not 0: this many lines, whatever `bytes` says
    bool oneLine = false;  // the lines joined by spaces instead of LFs: a page of one line
    std::uint32_t seed = 20240611;
};

struct SyntheticPage {
    static constexpr int kMaxWords = 100;

    std::string body;               // lines, each ended by LF
    std::vector<std::string> words; // as a user would enter them
    std::size_t lineCount = 0;
    std::size_t hitLines = 0; // lines into which a search word was put
};

SyntheticPage MakeSyntheticPage(const SyntheticPageSpec& spec);

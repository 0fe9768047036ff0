// SPDX-License-Identifier: Apache-2.0
#pragma once
// How each word of a run is matched, by its option (core/WordOptions.h): as a part of any text
// (the default), as a whole word only (no letter, digit or underscore, by Unicode's categories,
// right before or after it), as a regular expression (PCRE2 with case ignored by Unicode's
// rules, compiled once here, each match bounded), or as a phrase whose lines give no record for
// any word. The run makes one at its start and the page searches read it; worker thread only.

#include "core/WordOptions.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WordRules {
public:
    // Skipped: a pattern that does not compile; the word is not searched for.
    enum class Kind { Plain, Whole, Regex, Exclude, Skipped };

    // The most steps one match of a pattern may take on one line; past it, no match.
    static constexpr unsigned kMatchLimit = 1000000;

    WordRules(const std::vector<std::string>& words, const std::vector<WordOption>& options);
    ~WordRules();
    WordRules(const WordRules&) = delete;
    WordRules& operator=(const WordRules&) = delete;

    Kind KindOf(int word) const;
    bool AnyRegex() const { return m_anyRegex; }
    bool AnyExclude() const { return m_anyExclude; }
    // One entry for the error list per pattern that did not compile, saying why.
    const std::vector<std::string>& Problems() const { return m_problems; }

    // The first match of the regular expression of `word` in `text`: its place, and its
    // length in `length`; npos when there is none.
    std::size_t FindRegex(int word, std::string_view text, std::size_t& length) const;
    // The first place of `lowerWord` in `text` that stands as a whole word, or npos.
    static std::size_t FindWhole(std::string_view text, std::string_view lowerWord);

private:
    struct Pattern;

    std::vector<Kind> m_kinds;
    std::vector<std::unique_ptr<Pattern>> m_patterns; // by word; empty but for Regex
    std::vector<std::string> m_problems;
    bool m_anyRegex = false;
    bool m_anyExclude = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Options of single search words, beside words.dat (which keeps its format): a word may be
// matched as a whole word only, read as a regular expression, or exclude the lines that hold
// it. Kept in `word-options.conf` in the data directory, one "OPTION<TAB>WORD" line per word
// that has one, keyed by the word exactly as words.dat holds it; a word without a line means
// what it always meant. A value object, loaded, changed and saved by its owner on its thread.

#include "core/StringList.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class WordOption { None, Whole, Regex, Exclude };

namespace WordOptionNames {
// "none", "whole", "regex", "exclude": the file's values and tarvolk-cli's --word-option.
const char* Name(WordOption option);
std::optional<WordOption> Parse(std::string_view name);
} // namespace WordOptionNames

class WordOptions {
public:
    static constexpr const char* kFileName = "word-options.conf";

    // From the data directory's file, or a given one; a missing file sets no options, a line
    // that names no option is skipped. False, with the reason, when the file cannot be read.
    bool Load(std::string* problem = nullptr);
    bool LoadFrom(const std::string& path, std::string* problem = nullptr);
    // The whole file anew, in one step; false, with the reason, when that failed.
    bool Save(std::string* problem = nullptr) const;
    bool SaveTo(const std::string& path, std::string* problem = nullptr) const;

    WordOption Get(const std::string& word) const;
    // None takes the word's line away.
    void Set(const std::string& word, WordOption option);
    // The option of each word of the list, in its order.
    std::vector<WordOption> For(const StringList& words) const;
    // Drops the options of words that are no longer in the list; true when it dropped any.
    bool KeepOnly(const StringList& words);

private:
    std::map<std::string, WordOption> m_options;
};

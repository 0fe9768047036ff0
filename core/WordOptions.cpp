// SPDX-License-Identifier: Apache-2.0
#include "core/WordOptions.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/DataFile.h"

#include <set>
#include <sstream>

namespace WordOptionNames {

const char* Name(WordOption option) {
    switch (option) {
    case WordOption::None:
        return "none";
    case WordOption::Whole:
        return "whole";
    case WordOption::Regex:
        return "regex";
    case WordOption::Exclude:
        return "exclude";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return "none";
}

std::optional<WordOption> Parse(std::string_view name) {
    // The spellings come from Name, so reading and writing use the same ones. A new option must
    // also join this list, or Parse will not find it.
    for (const WordOption option :
         {WordOption::None, WordOption::Whole, WordOption::Regex, WordOption::Exclude}) {
        if (AsciiCase::Equal(name, Name(option)))
            return option;
    }
    return std::nullopt;
}

} // namespace WordOptionNames

namespace {

// The leading '#' makes LoadFrom skip this line when the file is read back.
constexpr const char* kHeader =
    "# Options of search words: OPTION, a tab, the word as in words.dat";

} // namespace

bool WordOptions::Load(std::string* problem) {
    return LoadFrom(DataDirectory::FilePath(kFileName), problem);
}

bool WordOptions::LoadFrom(const std::string& path, std::string* problem) {
    // Cleared before the read, so after a failed load the object holds no options rather than the
    // former ones.
    m_options.clear();
    std::string text;
    if (!DataFile::Read(path, text, problem))
        return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first tab separates, so a word may itself contain tabs: "regex\ta\tb" sets
        // Regex for the word "a\tb".
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        // None is never stored, here or in Set, so a missing entry is the one form of "no option".
        // If a word has several lines with an option, the last one wins.
        if (const std::optional<WordOption> option =
                WordOptionNames::Parse(std::string_view(line).substr(0, tab));
            option && *option != WordOption::None)
            m_options[line.substr(tab + 1)] = *option;
    }
    return true;
}

bool WordOptions::Save(std::string* problem) const {
    return SaveTo(DataDirectory::FilePath(kFileName), problem);
}

bool WordOptions::SaveTo(const std::string& path, std::string* problem) const {
    std::string text = std::string(kHeader) + "\n";
    // The map is ordered by word, so equal options give equal text in whatever order they were
    // set.
    for (const auto& [word, option] : m_options)
        text += std::string(WordOptionNames::Name(option)) + "\t" + word + "\n";
    return DataFile::Replace(path, text, problem);
}

WordOption WordOptions::Get(const std::string& word) const {
    // Looked up with find because operator[] would insert an entry for each word asked about.
    const auto it = m_options.find(word);
    return it == m_options.end() ? WordOption::None : it->second;
}

void WordOptions::Set(const std::string& word, WordOption option) {
    if (option == WordOption::None)
        m_options.erase(word);
    else
        m_options[word] = option;
}

std::vector<WordOption> WordOptions::For(const StringList& words) const {
    std::vector<WordOption> options;
    // A repeated word gets an entry each time, so the result has the list's length and the same
    // indexes fit both.
    for (const std::string& word : words)
        options.push_back(Get(word));
    return options;
}

bool WordOptions::KeepOnly(const StringList& words) {
    const std::set<std::string> kept(words.begin(), words.end());
    const std::size_t before = m_options.size();
    // erase returns the iterator after the removed entry; the erased one may not be advanced.
    for (auto it = m_options.begin(); it != m_options.end();)
        it = kept.count(it->first) ? std::next(it) : m_options.erase(it);
    // The loop only removes, so a changed size is enough to show that something was dropped.
    return m_options.size() != before;
}

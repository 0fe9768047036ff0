// SPDX-License-Identifier: Apache-2.0
#include "tests/support/ReferenceMatcher.h"

#include "engine/match/MatchRecord.h"

#include <utf8proc.h>

namespace {

// Folds the case of UTF-8 text one code point at a time and, built on that, searches lines for
// words, in word order within each line. The lowered text serves to find a word, the raised one to
// mark it in the line. The reported table is the one state that outlives a call, so what a search
// records depends on the searches before it.
template <class Mapping> std::string MapEachCodePoint(const std::string& text, Mapping map) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(&text[i]),
                                        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (n <= 0) {
            // A byte that starts no valid sequence is copied as it stands and the scan resumes at
            // the next one, so broken input loses nothing.
            out += text[i];
            ++i;
            continue;
        }
        utf8proc_uint8_t buf[4];
        const auto m = utf8proc_encode_char(map(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

} // namespace

std::string ReferenceLower(const std::string& text) {
    return MapEachCodePoint(text, utf8proc_tolower);
}

std::string ReferenceUpper(const std::string& text) {
    // Simple mappings only: ß has no simple upper case (utf8proc alone would give ẞ).
    return MapEachCodePoint(
        text, [](utf8proc_int32_t cp) { return cp == 0xDF ? cp : utf8proc_toupper(cp); });
}

ReferenceOutcome ReferenceMatcher::FindMatches(const std::vector<std::string>& lines,
                                               const std::vector<std::string>& words, int site,
                                               const std::string& address, bool audible) {
    ReferenceOutcome out;
    for (const std::string& line : lines) {
        std::string work = ReferenceLower(line);
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::string lowerWord = ReferenceLower(words[w]);
            const std::size_t at = work.find(lowerWord);
            if (at == std::string::npos)
                continue;
            // Set before the table is consulted: a word already reported, or one outside the
            // table, still counts as found and beeps.
            out.result = 1;
            if (audible)
                ++out.beeps;
            const bool inTable = site >= 0 && site < 20 && w < 100;
            if (!inTable)
                continue;
            // Site 3 and word 7 share entry 307; the largest, site 19 and word 99, is 1999.
            int& entry = reported[static_cast<std::size_t>(site) * 100 + w];
            if (entry == 1)
                continue;
            const std::string upper = ReferenceUpper(words[w]);
            // Later words search this changed copy: once "stock market" stands in capitals,
            // "market" no longer matches there.
            work.replace(at, lowerWord.size(), upper);
            // How a long line is shown around the found text is MatchRecord's own rule,
            // tested on its own; here it gets the same working copy and position.
            out.records.push_back(MatchRecord::Make(words[w], address, work, at, upper.size()));
            entry = 1;
        }
    }
    return out;
}

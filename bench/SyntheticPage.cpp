// SPDX-License-Identifier: Apache-2.0
#include "bench/SyntheticPage.h"

#include "engine/match/CaseFold.h"

#include <algorithm>
#include <random>
#include <set>

namespace {

// Makes a page in three stages from one random stream: a stock of 3000 filler words, then the
// search words, then the lines. The stages share a Generator, so an added, removed or reordered
// draw changes everything drawn after it, and the words come out the same whatever the size of the
// body. Search words are checked against the filler before use, which lets hitLines be counted as
// lines are built, without searching the body.
const char* const kConsonants[] = {"b", "c", "d", "f", "g", "h", "j", "k",  "l",  "m",  "n",
                                   "p", "r", "s", "t", "v", "w", "z", "st", "tr", "ch", "sh"};
const char* const kVowels[] = {"a", "e", "i", "o", "u", "y", "ai", "ou", "ee"};
// The same in Cyrillic, two bytes a letter.
const char* const kCyrillicConsonants[] = {
    "\xd0\xb1", "\xd0\xb2", "\xd0\xb3", "\xd0\xb4", "\xd0\xb6", "\xd0\xb7",        "\xd0\xba",
    "\xd0\xbb", "\xd0\xbc", "\xd0\xbd", "\xd0\xbf", "\xd1\x80", "\xd1\x81",        "\xd1\x82",
    "\xd1\x84", "\xd1\x85", "\xd1\x86", "\xd1\x87", "\xd1\x88", "\xd1\x81\xd1\x82"};
const char* const kCyrillicVowels[] = {"\xd0\xb0", "\xd0\xb5", "\xd0\xb8",
                                       "\xd0\xbe", "\xd1\x83", "\xd1\x8b",
                                       "\xd1\x8f", "\xd1\x8e", "\xd0\xbe\xd0\xb9"};
// Letters beyond ASCII, two and three bytes long, with and without a different capital.
const char* const kForeign[] = {"\xc3\xa9", "\xc3\xbc",     "\xc3\xb6",    "\xc3\x9f", "\xc3\xb1",
                                "\xc3\xa7", "\xd0\xb6",     "\xd0\xb4",    "\xcf\x83", "\xc5\x82",
                                "\xc3\xb8", "\xe1\xba\xbf", "\xe2\x82\xac"};

class Generator {
public:
    Generator(std::uint32_t seed, bool cyrillic) : m_random(seed), m_cyrillic(cyrillic) {}

    // Gives 0 to n - 1, so n must be at least 1. Chance(40) is true for 0 to 39.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool Chance(int percent) { return Below(100) < percent; }

    template <class T, std::size_t N> const char* Pick(T (&items)[N]) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

    // A pronounceable word of about `syllables` syllables; sometimes with a foreign letter.
    std::string Word(int syllables, int foreignPercent) {
        std::string w;
        for (int s = 0; s < syllables; ++s) {
            w += m_cyrillic ? Pick(kCyrillicConsonants) : Pick(kConsonants);
            w += m_cyrillic ? Pick(kCyrillicVowels) : Pick(kVowels);
        }
        if (Chance(40))
            w += m_cyrillic ? Pick(kCyrillicConsonants) : Pick(kConsonants);
        if (!m_cyrillic && Chance(foreignPercent)) {
            // Replacing a single byte is right only because the word is still plain ASCII here; in
            // a Cyrillic word it would split a two-byte letter.
            const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(w.size())));
            w.replace(at, 1, Pick(kForeign));
        }
        return w;
    }

    // Lower case mostly; some capitalised, a few in capitals.
    std::string MixCase(const std::string& w) {
        // Of the rolls 0 to 99, 70 leave the word alone, 25 raise its first letter and 5 raise all
        // of it. The word must not be empty, as w[0] is read.
        const int roll = Below(100);
        if (roll < 70)
            return w;
        if (roll < 95) { // the first letter in capitals
            const std::size_t first =
                static_cast<unsigned char>(w[0]) < 0x80 ? 1 : std::min<std::size_t>(2, w.size());
            return CaseFold::Upper(w.substr(0, first)) + w.substr(first);
        }
        return CaseFold::Upper(w);
    }

private:
    std::mt19937 m_random;
    bool m_cyrillic;
};

} // namespace

SyntheticPage MakeSyntheticPage(const SyntheticPageSpec& spec) {
    Generator gen(spec.seed, spec.cyrillic);
    SyntheticPage page;

    std::vector<std::string> filler;
    for (int i = 0; i < 3000; ++i)
        filler.push_back(gen.Word(1 + gen.Below(3), 4));

    // Search words are longer than any filler word and in no filler word, so that they occur
    // only where they are put; a few are phrases of two words.
    const auto inFiller = [&](const std::string& lower) {
        return std::any_of(filler.begin(), filler.end(), [&](const std::string& f) {
            return f.find(lower) != std::string::npos;
        });
    };
    std::set<std::string> taken;
    const int wanted = std::clamp(spec.wordCount, 0, SyntheticPage::kMaxWords);
    while (static_cast<int>(page.words.size()) < wanted) {
        std::string w =
            gen.Word(spec.shortestLine < 10 ? 2 : 3 + gen.Below(2), spec.asciiWords ? 0 : 15);
        if (gen.Chance(10)) {
            w += ' ';
            w += gen.Word(2, 0);
        }
        const std::string lower = CaseFold::Lower(w);
        if (inFiller(lower) || !taken.insert(lower).second)
            continue;
        page.words.push_back(gen.Chance(20) ? gen.MixCase(w) : w);
    }

    const char* const separators[] = {" ", " ", " ", " ", " ", ", ", ". ", " - ", "; "};
    page.body.reserve(spec.lines > 0 ? spec.lines * (spec.longestLine + 1) / 2 : spec.bytes + 256);
    std::string line;
    std::string hit;
    while (spec.lines > 0 ? page.lineCount < spec.lines : page.body.size() < spec.bytes) {
        hit.clear();
        if (!page.words.empty() && gen.Below(spec.hitEvery) == 0) {
            const std::string& w =
                page.words[static_cast<std::size_t>(gen.Below(static_cast<int>(wanted)))];
            hit = gen.MixCase(CaseFold::Lower(w)); // in the case of the page, not of the list
        }
        const std::size_t room =
            std::max(spec.longestLine, hit.size() + 1) - (hit.empty() ? 0 : hit.size() + 1);
        const std::size_t length =
            spec.shortestLine + static_cast<std::size_t>(gen.Below(
                                    static_cast<int>(spec.longestLine - spec.shortestLine + 1)));
        line.clear();
        while (line.size() < length) {
            const char* separator = line.empty() ? "" : gen.Pick(separators);
            const std::string f = gen.MixCase(filler[static_cast<std::size_t>(gen.Below(3000))]);
            if (line.size() + std::char_traits<char>::length(separator) + f.size() > room)
                break;
            line += separator;
            line += f;
        }
        if (!hit.empty()) {
            std::size_t at =
                line.empty() ? 0
                             : static_cast<std::size_t>(gen.Below(static_cast<int>(line.size())));
            at = line.rfind(' ', at);
            at = at == std::string::npos ? 0 : at + 1;
            line.insert(at, hit + " ");
        }
        // A page of a given size stays within it: a page of 256 MiB is read whole, up to the
        // page cap, and not one line past it.
        if (spec.lines == 0 && page.body.size() + line.size() + 1 > spec.bytes)
            break;
        if (!hit.empty())
            ++page.hitLines;
        page.body += line;
        page.body += spec.oneLine ? ' ' : '\n';
        ++page.lineCount;
    }
    if (spec.oneLine && !page.body.empty()) {
        page.body.back() = '\n';
        page.lineCount = 1;
    }
    return page;
}

// SPDX-License-Identifier: Apache-2.0
#include "engine/match/LiteralScanner.h"

#include "engine/match/KeyedSpelling.h"

#include <hs/hs.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

namespace {

void AppendEscaped(std::string_view bytes, std::string& pattern) {
    static const char kHex[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        pattern += "\\x";
        pattern += kHex[b >> 4];
        pattern += kHex[b & 0xF];
    }
}

void AppendAlternatives(const std::vector<std::string>& keys, std::string& pattern) {
    if (keys.size() == 1) {
        AppendEscaped(keys[0], pattern);
        return;
    }
    pattern += "(?:";
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k > 0)
            pattern += '|';
        AppendEscaped(keys[k], pattern);
    }
    pattern += ')';
}

// The library's block scan with two or more patterns can miss a match that ends in the last
// few bytes of the block (depending on where the block lies in memory); so the keyed copy goes
// on past the text with this many LFs, and matches that end in them are dropped. An LF ends
// the text already, so the scan finds nothing more across the text's end than before.
constexpr std::size_t kTailBytes = 64;

// A run of units with one key each that is at least this long (in bytes) is a pattern enough:
// the library matches plain literals fastest.
constexpr std::size_t kEnoughLiteral = 8;

} // namespace

// The piece of the word: the longest run of units with one key each when it is long enough or
// the whole word, else the longest run of units with keys, alternatives where they have more.
LiteralScanner::Pattern LiteralScanner::PatternOf(std::string_view lowerWord) {
    using Unit = std::vector<std::string>;
    const std::vector<Unit> units = KeyedSpelling::UnitKeys(lowerWord);
    // The longest run (in bytes, at most kMaxPatternUnits units) of units that pass `test`.
    const auto longestRun = [&units](auto test, std::size_t& from, std::size_t& count) {
        std::size_t bestBytes = 0;
        for (std::size_t start = 0; start < units.size();) {
            std::size_t end = start, bytes = 0;
            while (end < units.size() && end - start < kMaxPatternUnits && test(units[end]))
                bytes += units[end++][0].size();
            if (bytes > bestBytes) {
                bestBytes = bytes;
                from = start;
                count = end - start;
            }
            start = end > start ? end : start + 1;
        }
        return bestBytes;
    };
    std::size_t from = 0, count = 0;
    const std::size_t literalBytes =
        longestRun([](const Unit& unit) { return unit.size() == 1; }, from, count);
    Pattern pattern;
    pattern.literal = literalBytes > 0 && (literalBytes >= kEnoughLiteral || count == units.size());
    if (!pattern.literal)
        longestRun([](const Unit& unit) { return !unit.empty(); }, from, count);
    for (std::size_t u = from; u < from + count; ++u) {
        if (pattern.literal)
            pattern.text += units[u][0];
        else
            AppendAlternatives(units[u], pattern.text);
    }
    return pattern;
}

std::unique_ptr<LiteralScanner> LiteralScanner::Make(const std::vector<std::string>& lowerWords) {
    std::unique_ptr<LiteralScanner> scanner(new LiteralScanner);
    scanner->m_exact.assign(lowerWords.size(), 0);
    std::map<std::string, unsigned int> keyOf;
    std::vector<Pattern> patterns;
    for (std::size_t w = 0; w < lowerWords.size(); ++w) {
        if (lowerWords[w].empty()) {
            scanner->m_emptyWords.push_back(static_cast<int>(w));
            scanner->m_exact[w] = 1;
            continue;
        }
        const auto [it, added] =
            keyOf.try_emplace(lowerWords[w], static_cast<unsigned int>(patterns.size()));
        if (added) {
            patterns.push_back(PatternOf(lowerWords[w]));
            if (patterns.back().text.empty())
                return nullptr;
            scanner->m_keyWords.emplace_back();
        }
        scanner->m_keyWords[it->second].push_back(static_cast<int>(w));
    }
    scanner->m_keyLine.assign(patterns.size(), 0);
    if (patterns.empty())
        return scanner; // only empty words: nothing to compile

    const bool literals =
        std::all_of(patterns.begin(), patterns.end(), [](const Pattern& p) { return p.literal; });
    std::vector<std::string> texts;
    for (const Pattern& p : patterns) {
        texts.push_back(std::string());
        if (literals)
            texts.back() = p.text;
        else if (p.literal)
            AppendEscaped(p.text, texts.back());
        else
            texts.back() = p.text;
    }
    std::vector<const char*> expressions;
    std::vector<std::size_t> lengths;
    std::vector<unsigned int> ids;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        expressions.push_back(texts[k].c_str());
        lengths.push_back(texts[k].size());
        ids.push_back(static_cast<unsigned int>(k));
    }
    const std::vector<unsigned int> flags(texts.size(), 0);
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    const auto count = static_cast<unsigned int>(texts.size());
    const hs_error_t compiled =
        literals
            ? hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                                   count, HS_MODE_BLOCK, nullptr, &database, &error)
            : hs_compile_multi(expressions.data(), flags.data(), ids.data(), count, HS_MODE_BLOCK,
                               nullptr, &database, &error);
    if (compiled != HS_SUCCESS) {
        hs_free_compile_error(error);
        return nullptr;
    }
    scanner->m_database.reset(database);
    hs_scratch_t* scratch = nullptr;
    if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS)
        return nullptr;
    scanner->m_scratch.reset(scratch);
    return scanner;
}

LiteralScanner::~LiteralScanner() = default;

void LiteralScanner::DatabaseFree::operator()(hs_database* database) const {
    hs_free_database(database);
}

void LiteralScanner::ScratchFree::operator()(hs_scratch* scratch) const {
    hs_free_scratch(scratch);
}

// No exception may unwind through the library's frames: a failure (of an allocation) ends the
// scan, and Scan throws it again once the library has returned.
int LiteralScanner::OnMatch(unsigned int id, unsigned long long, unsigned long long to,
                            unsigned int, void* context) {
    auto* self = static_cast<LiteralScanner*>(context);
    try {
        self->Match(id, static_cast<std::size_t>(to));
        return 0;
    } catch (...) {
        self->m_failure = std::current_exception();
        return 1;
    }
}

// `end`: where the match ends in the text; its last byte belongs to the line that holds it (or
// ends with it, for the LF: such a match is only a candidate, and the check rejects it).
void LiteralScanner::Match(unsigned int key, std::size_t end) {
    if (end > m_text.size())
        return; // in the tail
    const std::size_t last = end - 1;
    if (last < m_lineStart || last > m_lineEnd) {
        const char* text = m_text.data();
        const void* before = last == 0 ? nullptr : ::memrchr(text, '\n', last);
        m_lineStart =
            before ? static_cast<std::size_t>(static_cast<const char*>(before) - text) + 1 : 0;
        const void* after = std::memchr(text + last, '\n', m_text.size() - last);
        m_lineEnd = after ? static_cast<std::size_t>(static_cast<const char*>(after) - text)
                          : m_text.size();
        ++m_lineMark;
    }
    if (m_keyLine[key] != m_lineMark) {
        m_keyLine[key] = m_lineMark;
        m_foundKeys.push_back({m_lineStart, key});
    }
}

void LiteralScanner::Scan(std::string_view text, std::vector<Found>& found) {
    found.clear();
    m_foundKeys.clear();
    if (m_database && !text.empty()) {
        if (m_keyed.size() < text.size() + kTailBytes)
            m_keyed.resize(text.size() + kTailBytes);
        KeyedSpelling::KeyText(text.data(), text.size(), m_keyed.data());
        std::fill_n(m_keyed.begin() + static_cast<std::ptrdiff_t>(text.size()), kTailBytes, '\n');
        m_text = text;
        m_lineStart = 1;
        m_lineEnd = 0; // no line yet
        m_failure = nullptr;
        hs_scan(m_database.get(), m_keyed.data(),
                static_cast<unsigned int>(text.size() + kTailBytes), 0, m_scratch.get(),
                &LiteralScanner::OnMatch, this);
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }
    for (const FoundKey& hit : m_foundKeys) {
        for (const int word : m_keyWords[hit.key])
            found.push_back({hit.line, word});
    }
    AddToEveryLine(text, m_emptyWords, found);
    SortAndMerge(found);
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The fast scanner: Vectorscan's multi-literal matcher run over a whole batch of lines at once,
// on a keyed copy of their bytes in which most letters and their capitals are the same (a bit
// mask per byte, no table and no decoding). Each word becomes a pattern that matches the keys
// of every spelling of the word (or of a piece of it) whose lower-case form is the word, with
// alternatives only for the few letters whose spellings keep different keys (k, K and the
// Kelvin sign); so text beyond ASCII stays on the library's fast path. Every word found is a
// candidate that the match finder checks. Only where the library is found at build time;
// WordScanner is the portable scanner. Built for one word list; used on the worker's thread.

#include "engine/match/CandidateScanner.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hs_database;
struct hs_scratch;

class LiteralScanner final : public CandidateScanner {
public:
    // Longest piece of a word, in characters, that its pattern spells out.
    static constexpr std::size_t kMaxPatternUnits = 32;
    // Word lists up to this size take this scanner; the keyed automaton takes longer ones.
    static constexpr std::size_t kMaxWords = 4;

    // nullptr when a word has no piece that a pattern can spell (a word of broken UTF-8
    // only, say) or the library refuses the patterns: the portable scanner then takes the list.
    static std::unique_ptr<LiteralScanner> Make(const std::vector<std::string>& lowerWords);
    // The pattern for one word in lower case: a literal of keyed bytes, or an expression;
    // empty when the word has none.
    struct Pattern {
        std::string text;
        bool literal = false;
    };
    static Pattern PatternOf(std::string_view lowerWord);

    ~LiteralScanner() override;
    LiteralScanner(const LiteralScanner&) = delete;
    LiteralScanner& operator=(const LiteralScanner&) = delete;

    void Scan(std::string_view text, std::vector<Found>& found) override;
    bool IsExact(int word) const override { return m_exact[static_cast<std::size_t>(word)] != 0; }

private:
    LiteralScanner() = default;
    static int OnMatch(unsigned int id, unsigned long long from, unsigned long long to,
                       unsigned int flags, void* context);
    void Match(unsigned int key, std::size_t end);

    struct DatabaseFree {
        void operator()(hs_database* database) const;
    };
    struct ScratchFree {
        void operator()(hs_scratch* scratch) const;
    };
    std::unique_ptr<hs_database, DatabaseFree> m_database;
    std::unique_ptr<hs_scratch, ScratchFree> m_scratch;

    std::vector<std::vector<int>> m_keyWords; // by pattern: word positions with that word
    std::vector<int> m_emptyWords;
    std::vector<std::uint8_t> m_exact; // by word position

    // Scan state: the text, the line of the last match, and the keys found.
    std::string_view m_text;
    std::size_t m_lineStart = 0;
    std::size_t m_lineEnd = 0;
    std::uint64_t m_lineMark = 0;
    std::vector<std::uint64_t> m_keyLine; // by pattern: the mark of the line it was last found in
    struct FoundKey {
        std::size_t line;
        std::uint32_t key;
    };
    std::vector<FoundKey> m_foundKeys;
    std::vector<char> m_keyed; // the keyed copy of the text being scanned, and a tail of LFs
    std::exception_ptr m_failure;
};

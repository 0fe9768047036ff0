// SPDX-License-Identifier: Apache-2.0
#pragma once
// Finds in one pass over a line which search words may occur in its lower-case form: an
// Aho-Corasick automaton as a table over byte classes, four lines side by side so that the
// table steps of one line do not wait for each other. It runs on one of two inputs:
// - lowered: the bytes that CaseFold::Lower would give for the line (ASCII folded on the fly
//   through the class table, every other unit through CaseFold), over the words' lower forms
//   (their first kDepth bytes). Exact for any word list: the portable scanner.
// - keyed: the raw bytes through their keys (KeyedSpelling), over the keyed spellings of a
//   piece of each word. No unit is decoded, so text beyond ASCII costs what ASCII costs; every
//   word found is a candidate. Only for word lists whose words all have such a piece.
// A line that holds no word costs one table step a byte. Built by the match finder for one
// word list; used on its thread.

#include "engine/match/CandidateScanner.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WordScanner final : public CandidateScanner {
public:
    // Longest word start that the automaton holds; a longer word is a candidate when its start
    // occurs, and needs a check.
    static constexpr std::size_t kDepth = 32;

    // Most spellings that the keyed automaton holds for one word.
    static constexpr std::size_t kMaxSpellings = 16;

    // The lowered automaton. `lowerWords`: the search words in lower case, by position.
    explicit WordScanner(const std::vector<std::string>& lowerWords);
    // The keyed automaton; nullptr when a word has no piece that can be keyed.
    static std::unique_ptr<WordScanner> Keyed(const std::vector<std::string>& lowerWords);

    void Scan(std::string_view text, std::vector<Found>& found) override;
    bool IsExact(int word) const override { return m_exact[static_cast<std::size_t>(word)] != 0; }

private:
    // Where one of the four side-by-side scans stands. Each takes a part of the text, a run of
    // whole lines; an LF is in no key (a word that holds one is never found), so it takes the
    // automaton back to its start and no key is found across lines.
    struct Cursor {
        const unsigned char* at = nullptr;
        const unsigned char* end = nullptr;
        std::uint32_t row = 0;
        // The line of the last hit: [lineStart, lineEnd) without its LF.
        const unsigned char* lineStart = nullptr;
        const unsigned char* lineEnd = nullptr;
        std::uint64_t mark = 0; // tells this line's keys from earlier ones in m_keySeen
        std::uint32_t stream = 0;
    };
    static constexpr std::uint32_t kStreams = 4;

    // The automaton while it is built: moves by state * class, and the keys each state ends.
    struct Automaton {
        std::uint32_t states = 1;
        std::vector<std::uint32_t> next;
        std::vector<std::vector<std::uint32_t>> outputs;
    };
    WordScanner() = default;
    // `keys`: the strings the automaton finds; `keyWords`: by key, the words it stands for.
    void Init(const std::vector<std::string>& keys, std::vector<std::vector<int>> keyWords,
              std::size_t wordCount);
    // The parts of the text, side by side; the found keys go to m_foundKeys.
    void ScanParts(const std::vector<std::string_view>& parts);
    void Build(const std::vector<std::string>& keys);
    void AssignClasses(const std::vector<std::string>& keys);
    Automaton BuildTrie(const std::vector<std::string>& keys) const;
    void AddFailureMoves(Automaton& automaton) const;
    void LayOutRows(const Automaton& automaton);
    // Moves the cursor to the next part that is not empty; false when there is none.
    bool StartPart(Cursor& cursor, const std::vector<std::string_view>& parts);
    // One unit that starts with a byte of 0x80 or more, folded through CaseFold.
    void StepUnit(Cursor& cursor);
    // The rest of the cursor's part, alone.
    void FinishLine(Cursor& cursor);
    // A hit on the byte at `at`.
    void Hit(Cursor& cursor, std::uint32_t row, const unsigned char* at);

    // Byte classes: each byte that occurs in a key has its own, every other byte class 0.
    // Of a byte of the text: A to Z fold to a to z (lowered), or every byte through its key.
    std::vector<std::uint16_t> m_rawClass = std::vector<std::uint16_t>(256, 0);
    bool m_keyed = false;
    unsigned m_unitBit = 0x80; // a byte with this bit starts a unit for CaseFold (lowered only)
    // Of a byte of a key (of an already lowered unit).
    std::vector<std::uint16_t> m_plainClass = std::vector<std::uint16_t>(256, 0);
    std::uint32_t m_classCount = 1;

    // m_next[row + class] is the row of the next state; a row is state * m_classCount, and
    // the states with an output come last, from m_firstHitRow on.
    std::vector<std::uint32_t> m_next;
    std::uint32_t m_firstHitRow = 0;
    std::vector<std::uint32_t> m_outputStart; // by state - first output state: into m_outputs
    std::vector<std::uint32_t> m_outputs;     // keys

    std::vector<std::vector<int>> m_keyWords; // by key: word positions with that key
    std::vector<int> m_emptyWords;
    std::vector<std::uint8_t> m_exact;     // by word position
    std::vector<std::string_view> m_parts; // the parts of the text being scanned
    const char* m_text = nullptr;          // where the text starts

    // Scan state.
    std::uint32_t m_nextPart = 0;
    std::uint64_t m_lastMark = 0;
    std::vector<std::uint64_t> m_keySeen; // by stream and key: the mark of the line
    struct FoundKey {
        std::size_t line; // where the line starts in the text
        std::uint32_t key;
    };
    std::vector<FoundKey> m_foundKeys;
};

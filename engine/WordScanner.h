// SPDX-License-Identifier: Apache-2.0
#pragma once
// Finds in one pass over a line which search words occur in its lower-case form: an
// Aho-Corasick automaton over the words' lower forms (their first kDepth bytes), run on the
// bytes that CaseFold::Lower would give for the line, ASCII folded on the fly through a table
// and every other unit through CaseFold. A line that holds no word costs one table step a byte.
// Built by the match finder for one page from the words in lower case; used on its thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WordScanner {
public:
    // Longest word start that the automaton holds; a longer word is a candidate when its start
    // occurs, and needs a check.
    static constexpr std::size_t kDepth = 32;

    // A word that may occur in a line: positions in the scanned lines and in the word list.
    struct Found {
        std::uint32_t line;
        int word;
    };

    // `lowerWords`: the search words in lower case, by position in the word list.
    explicit WordScanner(const std::vector<std::string>& lowerWords);

    // Puts into `found`, sorted by line and then by word, each word that may occur in the
    // lower-case form of each of `lines`: a word for which IsExact is true does occur (an empty
    // word occurs in every line), the others occur only if a check finds them.
    void Scan(const std::vector<std::string_view>& lines, std::vector<Found>& found);

    bool IsExact(int word) const { return m_exact[static_cast<std::size_t>(word)] != 0; }

private:
    // Where one scan stands in one line. Four lines are scanned side by side, so that the
    // table steps of one line do not wait for each other.
    struct Cursor {
        const unsigned char* at = nullptr;
        const unsigned char* end = nullptr;
        std::uint32_t row = 0;
        std::uint32_t line = 0;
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
    void Build(const std::vector<std::string>& keys);
    void AssignClasses(const std::vector<std::string>& keys);
    Automaton BuildTrie(const std::vector<std::string>& keys) const;
    void AddFailureMoves(Automaton& automaton) const;
    void LayOutRows(const Automaton& automaton);
    // Moves the cursor to the next line that is not empty; false when there is none.
    bool StartLine(Cursor& cursor, const std::vector<std::string_view>& lines);
    // One unit that starts with a byte of 0x80 or more, folded through CaseFold.
    void StepUnit(Cursor& cursor);
    // The rest of the cursor's line, alone.
    void FinishLine(Cursor& cursor);
    void Hit(const Cursor& cursor, std::uint32_t row);

    // Byte classes: each byte that occurs in a key has its own, every other byte class 0.
    std::vector<std::uint16_t> m_rawClass;   // a byte of the line; A to Z fold to a to z
    std::vector<std::uint16_t> m_plainClass; // a byte of an already lowered unit
    std::uint32_t m_classCount = 1;

    // m_next[row + class] is the row of the next state; a row is state * m_classCount, and
    // the states with an output come last, from m_firstHitRow on.
    std::vector<std::uint32_t> m_next;
    std::uint32_t m_firstHitRow = 0;
    std::vector<std::uint32_t> m_outputStart; // by state - first output state: into m_outputs
    std::vector<std::uint32_t> m_outputs;     // keys

    std::vector<std::vector<int>> m_keyWords; // by key: word positions with that key
    std::vector<int> m_emptyWords;
    std::vector<std::uint8_t> m_exact; // by word position

    // Scan state.
    std::uint32_t m_nextLine = 0;
    std::uint64_t m_lastMark = 0;
    std::vector<std::uint64_t> m_keySeen; // by stream and key: the mark of the line
    struct FoundKey {
        std::uint32_t line;
        std::uint32_t key;
    };
    std::vector<FoundKey> m_foundKeys;
};

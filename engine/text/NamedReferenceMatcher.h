// SPDX-License-Identifier: Apache-2.0
#pragma once
// Finds the longest named character reference at the start of a name given one character at a
// time, as the tokenizer reads it: the range of table entries that begin with what was given
// narrows at each character, and the longest entry met whole is the match. A plain value,
// owned by its tokenizer.

#include <cstddef>

class NamedReferenceMatcher {
public:
    void Reset();
    // Takes the next character; false once no name in the table begins with the characters
    // given (the character is then not part of the match).
    bool Add(char c);
    // The characters of the longest name met whole (0 for none), and its text.
    std::size_t MatchLength() const { return m_matchLength; }
    const char* MatchValue() const;
    // Whether the longest name met ends with ';'.
    bool MatchEndsWithSemicolon() const;

private:
    std::size_t m_lo = 0;
    std::size_t m_hi = 0;
    std::size_t m_length = 0;
    std::size_t m_match = 0;
    std::size_t m_matchLength = 0;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Case-blind keys of bytes, for the scanners that look for candidate lines in the raw bytes of a
// page without lowering it first. The key of a byte is the byte with one or two bits cleared:
// ASCII without the bit that tells a from A, a lead byte without its lowest bit, a continuation
// byte without both. Most letters and their capitals then have the same key (é and É, б and Б,
// р and Р, σ and Σ); many other texts share a key too, so a keyed match is only a candidate.
// A word's lower-case form is spelt in keys unit by unit: each unit with the keys of every
// spelling in a page that lowers to it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace KeyedSpelling {

inline unsigned char Key(unsigned char byte) {
    const unsigned char mask = byte < 0x80 ? 0xDF : byte >= 0xC0 ? 0xFE : 0xDE;
    return static_cast<unsigned char>(byte & mask);
}

// Writes the keys of `size` bytes of `text` to `keyed`.
void KeyText(const char* text, std::size_t size, char* keyed);

// The units of a lower-case word, each with the distinct keys of its spellings. A unit with no
// keys cannot be told for sure (a byte that is not UTF-8 may be the piece of a letter, or no
// text lowers to the character); a piece of the word for a pattern must leave it out.
//
// A piece of the word maps to a piece of a line's lower-case form only from text that lowers
// to it character by character: ASCII comes only from ASCII (or from İ and the Kelvin sign,
// which are among the spellings), and a whole UTF-8 character of the lower-case line only from
// one character of the line, since text that is not UTF-8 is kept byte for byte. So a run of
// units with keys is a sound pattern for the keyed line.
std::vector<std::vector<std::string>> UnitKeys(std::string_view lowerWord);

} // namespace KeyedSpelling

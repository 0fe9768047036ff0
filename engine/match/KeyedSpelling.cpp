// SPDX-License-Identifier: Apache-2.0
#include "engine/match/KeyedSpelling.h"

#include "engine/match/CaseFold.h"

#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace KeyedSpelling {

// Turns page text and search words into the same case-blind keys, so that a byte search of one for
// the other finds candidate lines. KeyText masks the page's bytes, sixteen at a time where SSE2 is
// there; UnitKeys masks the spellings of a word through Key. Both must apply the same masks, or
// words would be missed.
void KeyText(const char* text, std::size_t size, char* keyed) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i all = _mm_set1_epi8(-1);
    const __m128i asciiMask = _mm_set1_epi8(static_cast<char>(0xDF));
    const __m128i leadMask = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i continuationMask = _mm_set1_epi8(static_cast<char>(0xDE));
    const __m128i firstLead = _mm_set1_epi8(static_cast<char>(0xC0)); // -64 as a signed byte
    // Each byte's class depends on that byte alone, so a character split between two blocks is
    // still keyed correctly.
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // The comparisons are signed: bytes from 0x80 up are negative, and 0x80 to 0xBF lie below
        // -64.
        const __m128i ascii = _mm_cmpgt_epi8(bytes, all);              // 0x00 to 0x7F
        const __m128i continuation = _mm_cmplt_epi8(bytes, firstLead); // 0x80 to 0xBF
        const __m128i lead = _mm_andnot_si128(_mm_or_si128(ascii, continuation), all);
        const __m128i mask = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(ascii, asciiMask), _mm_and_si128(lead, leadMask)),
            _mm_and_si128(continuation, continuationMask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keyed + i), _mm_and_si128(bytes, mask));
    }
#endif
    // The last bytes, fewer than 16 after the vector loop, or the whole text without SSE2.
    for (; i < size; ++i)
        keyed[i] = static_cast<char>(Key(static_cast<unsigned char>(text[i])));
}

namespace {

std::string Encode(std::uint32_t codePoint) {
    utf8proc_uint8_t bytes[4];
    const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(codePoint), bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

} // namespace

// For "k" the spellings are k, K and the Kelvin sign (E2 84 AA); the first two share the key 4B,
// so the unit has two keys, 4B and E2 84 8A.
std::vector<std::vector<std::string>> UnitKeys(std::string_view lowerWord) {
    std::vector<std::vector<std::string>> units;
    for (std::size_t at = 0; at < lowerWord.size();) {
        std::vector<std::string>& keys = units.emplace_back();
        utf8proc_int32_t codePoint = 0;
        const auto length =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(lowerWord.data() + at),
                             static_cast<utf8proc_ssize_t>(lowerWord.size() - at), &codePoint);
        if (length <= 0) {
            // The unit stays in the list, empty, so a run of keyed units cannot reach across this
            // byte.
            ++at; // not UTF-8: no keys
            continue;
        }
        const auto cp = static_cast<std::uint32_t>(codePoint);
        std::vector<std::string> spellings;
        // A character that lowers to another one never stands in lowered text, so its own spelling
        // is no key.
        if (static_cast<std::uint32_t>(utf8proc_tolower(codePoint)) == cp)
            spellings.emplace_back(lowerWord.substr(at, static_cast<std::size_t>(length)));
        for (const std::uint32_t other : CaseFold::OthersLoweredTo(cp))
            spellings.push_back(Encode(other));
        for (std::string& spelling : spellings) {
            for (char& c : spelling)
                c = static_cast<char>(Key(static_cast<unsigned char>(c)));
            // Compared after masking, since different spellings often become equal only then.
            if (std::find(keys.begin(), keys.end(), spelling) == keys.end())
                keys.push_back(spelling);
        }
        at += static_cast<std::size_t>(length);
    }
    return units;
}

} // namespace KeyedSpelling

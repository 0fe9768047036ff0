/*
 * Changes the letter case of a text in one pass from left to right, building a new string. Lower
 * and Upper both run the template Map, which treats ASCII bytes itself and gives the rest to
 * utf8proc one code point at a time. No state is kept between calls.
 */
#include "CaseFold.h"

#include <utf8proc.h>

namespace CaseFold {

namespace {

enum class Direction { Lower, Upper };

template <Direction D> char MapAscii(char c) {
    if constexpr (D == Direction::Lower)
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    else
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

template <Direction D> std::string Map(std::string_view text) {
    std::string out;
    // Only an estimate, since a mapping may change the byte length: Ⱥ takes two bytes and its
    // lower case ⱥ three. Offsets in the result therefore need not match those in the input.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            out.push_back(MapAscii<D>(text[i]));
            ++i;
            continue;
        }
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t length =
            utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(size - i), &codePoint);
        if (length <= 0) {
            out.push_back(text[i]); // not UTF-8: left as it is
            ++i;
            continue;
        }
        const utf8proc_int32_t mapped =
            D == Direction::Lower ? utf8proc_tolower(codePoint) : utf8proc_toupper(codePoint);
        if (mapped == codePoint) {
            out.append(text.substr(i, static_cast<std::size_t>(length)));
        } else {
            // Four bytes hold the longest UTF-8 form of a code point.
            utf8proc_uint8_t encoded[4];
            const utf8proc_ssize_t written = utf8proc_encode_char(mapped, encoded);
            out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
        }
        // Advances by the length read, which may differ from the length written.
        i += static_cast<std::size_t>(length);
    }
    return out;
}

} // namespace

std::string Lower(std::string_view text) {
    return Map<Direction::Lower>(text);
}

std::string Upper(std::string_view text) {
    return Map<Direction::Upper>(text);
}

} // namespace CaseFold

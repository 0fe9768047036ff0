// SPDX-License-Identifier: Apache-2.0
#pragma once
// Letter case of UTF-8 text for the match finder: every code point with a case is mapped by
// Unicode's simple (one to one) mappings, so É/é and Ж/ж fold like A/a; bytes that are not
// valid UTF-8 pass unchanged. ASCII takes a fast path, and so do two-byte letters when lowered.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CaseFold {

// One unit of text mapped: a UTF-8 sequence, or a single byte that does not start one.
struct Unit {
    std::uint8_t consumed = 0; // bytes of the input that the unit covers
    std::uint8_t length = 0;   // bytes of the mapped form in `bytes`
    char bytes[4] = {};
};

// The unit at the start of `text`, which must not be empty and must start with a byte of 0x80
// or more, in lower or upper case. Lower and Upper are made of these, so anything that folds
// text one unit at a time sees exactly the bytes that Lower gives.
Unit LowerUnit(std::string_view text);
Unit UpperUnit(std::string_view text);

inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text);
std::string Upper(std::string_view text);
// Appends the lower-case form of `text` to `out`.
void AppendLower(std::string_view text, std::string& out);

// Every code point other than `codePoint` whose lower form is `codePoint` (for 'k': K and the
// Kelvin sign), in ascending order.
const std::vector<std::uint32_t>& OthersLoweredTo(std::uint32_t codePoint);

} // namespace CaseFold

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Byte-level helpers for UTF-8 text that may also hold invalid bytes (pages are taken as they
// come). Used wherever a limit counted in bytes must not cut a character in half.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// The largest cut position <= limit that does not fall inside a well-formed multi-byte
// sequence. Stray continuation bytes and invalid lead bytes count as single characters.
std::size_t SafeCutPosition(std::string_view text, std::size_t limit);

// `text` with every ill-formed sequence replaced by U+FFFD, one for each maximal part of a
// sequence that could have begun a character (as browsers and the Unicode Standard do it), so
// that what is shown, printed and mailed is always valid UTF-8. Valid text comes back as it is.
std::string MakeValid(std::string text);
bool IsValid(std::string_view text);

} // namespace utf8

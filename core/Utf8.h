// SPDX-License-Identifier: Apache-2.0
#pragma once
// Byte-level helpers for UTF-8 text that may also hold invalid bytes (pages are taken as they
// come). Used wherever a limit counted in bytes must not cut a character in half.

#include <cstddef>
#include <string_view>

namespace utf8 {

// The largest cut position <= limit that does not fall inside a well-formed multi-byte
// sequence. Stray continuation bytes and invalid lead bytes count as single characters.
std::size_t SafeCutPosition(std::string_view text, std::size_t limit);

} // namespace utf8

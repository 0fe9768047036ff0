// SPDX-License-Identifier: Apache-2.0
#include "Utf8.h"

namespace utf8 {

namespace {
// Length of the sequence that a lead byte announces; 0 for a continuation or invalid byte.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
} // namespace

std::size_t SafeCutPosition(std::string_view text, std::size_t limit) {
    if (limit >= text.size())
        return text.size();
    // Walk back over at most three continuation bytes to the lead byte of the character that
    // holds position `limit`, and cut before it only when that sequence is complete and would
    // straddle the limit.
    std::size_t start = limit;
    for (int i = 0; i < 3 && start > 0 && IsContinuation(static_cast<unsigned char>(text[start]));
         ++i)
        --start;
    if (start == limit)
        return limit; // the limit already falls on a character boundary
    const std::size_t len = SequenceLength(static_cast<unsigned char>(text[start]));
    if (len == 0 || start + len <= limit)
        return limit;
    for (std::size_t k = start + 1; k < start + len; ++k) {
        if (k >= text.size() || !IsContinuation(static_cast<unsigned char>(text[k])))
            return limit; // malformed: no character to protect
    }
    return start;
}

} // namespace utf8

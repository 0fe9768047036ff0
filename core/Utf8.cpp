// SPDX-License-Identifier: Apache-2.0
#include "core/Utf8.h"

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
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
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

namespace {

// The length of the well-formed sequence at `at`, or 0 when none starts there; `bad` is then
// the length of the maximal part that stands for one replacement character.
std::size_t WellFormedLength(std::string_view text, std::size_t at, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    bad = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf; // the range of the byte after the lead
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // no overlong forms
        else if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f; // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size())
            return 0;
        const unsigned char c = byte(at + i);
        const bool fits = i == 1 ? (c >= low && c <= high) : IsContinuation(c);
        if (!fits)
            return 0;
        bad = i + 1;
    }
    return length;
}

} // namespace

bool IsValid(std::string_view text) {
    std::size_t bad = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = WellFormedLength(text, at, bad);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string MakeValid(std::string text) {
    if (IsValid(text))
        return text;
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t bad = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = WellFormedLength(text, at, bad);
        if (length > 0) {
            out.append(text, at, length);
            at += length;
        } else {
            out.append("\xef\xbf\xbd");
            at += bad;
        }
    }
    return out;
}

} // namespace utf8

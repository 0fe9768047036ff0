// SPDX-License-Identifier: Apache-2.0
#pragma once
// How a line too long to hold is searched: in windows. The open line at the end of a buffer of
// lines (ended lines, each followed by its LF, then the open one) is cut once it is longer than
// a bound, never inside a character: its first part becomes a line of its own, and the last
// `overlap` bytes before the cut begin the open line again, so that a word across the cut is
// whole in one of the two. Used by the fetcher's batches and the text lines, on their thread.

#include "engine/text/ByteBuffer.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace LongLineCut {

// `ended` is where the open line starts in `text`. With `trimSpaces` (text lines) neither side
// of the cut begins or ends with a space. True when it cut.
inline bool Cut(ByteBuffer& text, std::size_t& ended, std::size_t longest, std::size_t overlap,
                bool trimSpaces) {
    if (text.Size() - ended <= longest)
        return false;
    const char* bytes = text.Data();
    const auto inside = [bytes](std::size_t at) { return (bytes[at] & 0xC0) == 0x80; };
    std::size_t cut = ended + longest;
    while (cut > ended + 1 && (inside(cut) || (trimSpaces && bytes[cut - 1] == ' ')))
        --cut;
    std::size_t from = cut - std::min(overlap, cut - ended - 1);
    while (from > ended + 1 && inside(from))
        --from;
    while (trimSpaces && bytes[from] == ' ')
        ++from;
    const std::string rest(bytes + from, text.Size() - from);
    text.Truncate(cut);
    text.PushBack('\n');
    ended = text.Size();
    text.Append(rest.data(), rest.size());
    return true;
}

// The source lines' form, in one pass: once the open line is longer than `longest`, all of it
// but its last `window` bytes or so becomes windows of about `window` bytes, each a line of its
// own that begins with the last `overlap` bytes (or a little more) of the one before; the rest
// stays open. Small windows keep a scan's lines many and a check of a line short; one pass
// copies the open line once, however many windows it makes. A cut is never inside a character,
// and where it can it falls before an ASCII byte that is no letter or digit, so that a window
// neither begins nor ends inside a word (a whole-word match at a window's edge is one in the
// line). `scratch` is the caller's, kept for its room. True when it cut.
inline bool CutWindows(ByteBuffer& text, std::size_t& ended, std::size_t longest,
                       std::size_t window, std::size_t overlap, std::string& scratch) {
    if (text.Size() - ended <= longest || window <= overlap + 1)
        return false;
    scratch.assign(text.Data() + ended, text.Size() - ended);
    const char* bytes = scratch.data();
    const auto inside = [bytes](std::size_t at) { return (bytes[at] & 0xC0) == 0x80; };
    const auto apart = [bytes](std::size_t at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        return c < 0x80 && c != '_' && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') &&
               !(c >= '0' && c <= '9');
    };
    // How far a cut looks back for a byte between words.
    constexpr std::size_t kLookBack = 256;
    text.Truncate(ended);
    std::size_t start = 0;
    while (scratch.size() - start > window) {
        std::size_t cut = start + window;
        for (std::size_t back = 0; back < kLookBack && cut - back > start + overlap + 1; ++back) {
            if (apart(cut - back)) {
                cut -= back;
                break;
            }
        }
        while (cut > start + 1 && inside(cut))
            --cut;
        text.Append(bytes + start, cut - start);
        text.PushBack('\n');
        std::size_t from = cut - overlap;
        for (std::size_t back = 0; back < kLookBack && from - back > start + 1; ++back) {
            if (apart(from - back - 1)) {
                from -= back;
                break;
            }
        }
        while (from > start + 1 && inside(from))
            --from;
        start = from;
    }
    ended = text.Size();
    text.Append(bytes + start, scratch.size() - start);
    return true;
}

} // namespace LongLineCut

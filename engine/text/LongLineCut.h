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

} // namespace LongLineCut

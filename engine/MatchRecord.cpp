// SPDX-License-Identifier: Apache-2.0
#include "MatchRecord.h"

#include "Utf8.h"
#include "WexDoc.h"

namespace MatchRecord {

namespace {

// The first position at or after `at` that does not fall inside a character.
std::size_t NextBoundary(std::string_view text, std::size_t at) {
    while (at < text.size() && utf8::SafeCutPosition(text, at) != at)
        ++at;
    return at;
}

} // namespace

std::string Make(const std::string& word, const std::string& address, std::string_view work,
                 std::size_t at, std::size_t length) {
    std::string record = word + kFoundAt + address + kInText;
    constexpr std::size_t kLimit = CWexDoc::kMaxMatchLength;
    const std::size_t marks = 2 * kCutMark.size();
    if (record.size() + work.size() <= kLimit || record.size() + marks >= kLimit) {
        record.append(work); // fits, or no room for a part: the document cuts it
        return record;
    }
    // Room for the part of the line, with a mark at both ends; the found text in the middle
    // of it, or at its start when the found text alone fills it.
    const std::size_t room = kLimit - record.size() - marks;
    at = std::min(at, work.size());
    std::size_t from = at;
    if (length < room)
        from = at > (room - length) / 2 ? at - (room - length) / 2 : 0;
    std::size_t to = std::min(work.size(), from + room);
    if (to - from < room) // the line ends first: take more before the found text
        from = to > room ? to - room : 0;
    from = NextBoundary(work, from);
    to = utf8::SafeCutPosition(work, to);
    if (from > 0)
        record.append(kCutMark);
    record.append(work.substr(from, to - from));
    if (to < work.size())
        record.append(kCutMark);
    return record;
}

} // namespace MatchRecord

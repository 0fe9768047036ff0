// SPDX-License-Identifier: Apache-2.0
#include "MatchRecord.h"

#include "Utf8.h"
#include "WexDoc.h"

#include <algorithm>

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
    // Records are valid UTF-8 (matching saw the page's bytes): the part of a long line is
    // chosen on the text as it will be shown, with U+FFFD for each invalid sequence.
    std::string record = utf8::MakeValid(word + kFoundAt + address + kInText);
    std::string shown;
    if (!utf8::IsValid(work)) {
        at = std::min(at, work.size());
        length = std::min(length, work.size() - at);
        const std::string before = utf8::MakeValid(std::string(work.substr(0, at)));
        const std::string found = utf8::MakeValid(std::string(work.substr(at, length)));
        shown = before + found + utf8::MakeValid(std::string(work.substr(at + length)));
        at = before.size();
        length = found.size();
        work = shown;
    }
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

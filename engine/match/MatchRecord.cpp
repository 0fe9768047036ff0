// SPDX-License-Identifier: Apache-2.0
#include "engine/match/MatchRecord.h"

#include "core/Limits.h"
#include "core/Utf8.h"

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
                 std::size_t at, std::size_t length, std::size_t* lineAt, std::size_t* hitAt) {
    // Records are valid UTF-8 (matching saw the page's bytes): the part of a long line is
    // chosen on the text as it will be shown, with U+FFFD for each invalid sequence.
    std::string record = utf8::MakeValid(word + kFoundAt + address + kInText);
    if (lineAt)
        *lineAt = record.size();
    constexpr std::size_t kLimit = Limits::kMaxMatchLength;
    const std::size_t marks = 2 * kCutMark.size();
    // A record shows less than kLimit bytes of a line that does not fit, around the found text:
    // only that far on either side is looked at, however long the line (the text of a page can
    // be one line of many MiB, with a record for each word on it).
    bool cutBefore = false;
    bool cutAfter = false;
    if (work.size() > 3 * kLimit && record.size() + marks < kLimit) {
        at = std::min(at, work.size());
        length = std::min(length, work.size() - at);
        const std::size_t windowStart = utf8::SafeCutPosition(work, at > kLimit ? at - kLimit : 0);
        const std::size_t windowEnd =
            utf8::SafeCutPosition(work, std::min(work.size(), at + length + kLimit));
        cutBefore = windowStart > 0;
        cutAfter = windowEnd < work.size();
        work = work.substr(windowStart, windowEnd - windowStart);
        at -= windowStart;
    }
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
    if (record.size() + work.size() <= kLimit || record.size() + marks >= kLimit) {
        if (hitAt)
            *hitAt = record.size() + std::min(at, work.size());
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
    if (from > 0 || cutBefore)
        record.append(kCutMark);
    if (hitAt)
        *hitAt = record.size() + (at > from ? at - from : 0);
    record.append(work.substr(from, to - from));
    if (to < work.size() || cutAfter)
        record.append(kCutMark);
    return record;
}

std::string ShownLine(const std::string& record, std::size_t lineAt) {
    return lineAt <= record.size() ? record.substr(lineAt) : record;
}

} // namespace MatchRecord

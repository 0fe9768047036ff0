// SPDX-License-Identifier: Apache-2.0
#pragma once
// The text of one match record: "WORD found at ADDRESS in the following html text: LINE". A
// record is kept to Limits::kMaxMatchLength bytes; when the line does not fit, the record
// shows the part of the line around the found text instead of its start, marked with "…"
// where it was cut, so that the record always shows what was found.

#include <cstddef>
#include <string>
#include <string_view>

namespace MatchRecord {

inline constexpr const char* kFoundAt = " found at ";
inline constexpr const char* kInText = " in the following html text: ";
inline constexpr std::string_view kCutMark = "\xe2\x80\xa6"; // …

// `work`: the line's working copy, with the found text (`length` bytes from `at`) in capitals.
// `lineAt`, when given, is where the line begins in the record; `hitAt`, where the found text
// begins in it.
std::string Make(const std::string& word, const std::string& address, std::string_view work,
                 std::size_t at, std::size_t length, std::size_t* lineAt = nullptr,
                 std::size_t* hitAt = nullptr);

// The line as a record shows it: what follows the word, the address and kInText, `lineAt` of
// Make; the whole record when the document cut it before the line began.
std::string ShownLine(const std::string& record, std::size_t lineAt);

} // namespace MatchRecord

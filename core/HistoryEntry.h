// SPDX-License-Identifier: Apache-2.0
#pragma once
// One line of the history file: when a match record was made (ISO 8601, local time with its
// offset), the site, the word as entered, and the record itself, as comma-separated values in the
// common spreadsheet form (RFC 4180: a field holding a comma or a quote is quoted, quotes doubled).
// The record starts with the user's own word, so page text never starts a field.

#include <optional>
#include <string>
#include <string_view>

struct HistoryEntry {
    std::string time;
    std::string site;
    std::string word;
    std::string record;

    // The names of the fields, the first line of every history file.
    static constexpr const char* kHeader = "time,site,word,record";

    // The line without its line end. CR and LF in a field become blanks, so one entry is always
    // one line.
    std::string ToLine() const;
    // Nothing for the header, a blank line or a line that is not four fields.
    static std::optional<HistoryEntry> FromLine(std::string_view line);

    bool operator==(const HistoryEntry&) const = default;
};

// SPDX-License-Identifier: Apache-2.0
#include "core/HistoryEntry.h"

#include <vector>

namespace {

// Writes one field so that SplitFields can take it apart again: a,b becomes "a,b" and 5" becomes
// "5""". CR and LF each become one blank, so a CR LF pair leaves two.
void AppendField(std::string& out, std::string_view field) {
    const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quote)
        out += '"';
    for (const char c : field) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\r' || c == '\n')
            out += ' ';
        else
            out += c;
    }
    if (quote)
        out += '"';
}

// The fields of one line; nothing when a quoted field is not closed.
std::optional<std::vector<std::string>> SplitFields(std::string_view line) {
    // Starts with one empty field and each separating comma adds one, so three commas give four
    // fields and a comma at the end gives an empty last field.
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (i < line.size()) {
        std::string& field = fields.back();
        // A quote opens a quoted field only at the field's start; later in an unquoted field, as
        // in a"b, it is an ordinary character.
        if (line[i] == '"' && field.empty()) {
            // A quoted field runs to the next quote that is not doubled.
            for (++i;; ++i) {
                if (i >= line.size())
                    return std::nullopt;
                if (line[i] == '"') {
                    // A doubled quote stands for one. This step and the loop's own together pass
                    // both characters.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i];
            }
            // Only a comma or the end of the line may follow the closing quote, so "a"b is
            // refused. The comma is not consumed here; the next pass of the outer loop sees it and
            // starts the next field.
            if (i < line.size() && line[i] != ',')
                return std::nullopt;
            continue;
        }
        if (line[i] == ',')
            fields.emplace_back();
        else
            field += line[i];
        ++i;
    }
    return fields;
}

} // namespace

std::string HistoryEntry::ToLine() const {
    std::string line;
    line.reserve(time.size() + site.size() + word.size() + record.size() + 12);
    AppendField(line, time);
    line += ',';
    AppendField(line, site);
    line += ',';
    AppendField(line, word);
    line += ',';
    AppendField(line, record);
    return line;
}

std::optional<HistoryEntry> HistoryEntry::FromLine(std::string_view line) {
    // A file saved with CR LF line ends leaves the CR here. It goes before the header test, which
    // would otherwise miss the header.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The header has four fields itself and would pass as an entry if it were not turned away
    // here.
    if (line.empty() || line == kHeader)
        return std::nullopt;
    std::optional<std::vector<std::string>> fields = SplitFields(line);
    // The count is checked before the four fields are moved out by index below.
    if (!fields || fields->size() != 4)
        return std::nullopt;
    std::vector<std::string>& f = *fields;
    return HistoryEntry{std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3])};
}

// SPDX-License-Identifier: Apache-2.0
#include "core/TextFile.h"

#include "core/DataFile.h"

namespace TextFile {

void ReadLines(const std::string& path, StringList& lines, std::string* problem) {
    std::string content;
    if (!DataFile::Read(path, content, problem))
        return;
    std::size_t start = 0;
    // A closing LF adds no empty entry, but an empty line in between does: "a\r\n\nb" gives "a",
    // "" and "b", while "a\n" gives only "a".
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.Add(line);
        // When no LF was left, end equals the size, so start moves past it and the loop ends.
        start = end + 1;
    }
}

std::string JoinLines(const StringList& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool WriteAtomically(const std::string& path, const std::string& content, std::string* problem) {
    return DataFile::Replace(path, content, problem);
}

} // namespace TextFile

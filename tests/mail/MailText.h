// SPDX-License-Identifier: Apache-2.0
#pragma once
// Small decoders the tests use to read back what went over the wire.

#include <QByteArray>

#include <string>
#include <vector>

// Splits text at CR LF, checks line ends, and decodes quoted-printable bodies and Base64 header
// words. Both decoders start from the split lines, which carry no line ends; a final CR LF adds no
// empty line.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// True when every CR is followed by LF and every LF follows a CR.
inline bool OnlyCrLfLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

inline std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    const std::vector<std::string> lines = SplitCrLf(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        // A trailing = is a soft line break: the sender wrapped the line, so the next one is
        // joined without CR LF.
        const bool soft = !line.empty() && line.back() == '=';
        if (soft)
            line.pop_back();
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Two characters must follow the =; =41 gives A. Otherwise the = is copied as it
            // stands.
            if (line[i] == '=' && i + 2 < line.size()) {
                out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += line[i];
            }
        }
        // Line ends go back only between lines, so a final CR LF in the input is not restored.
        if (!soft && n + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

// Unfolds a header and decodes its "=?UTF-8?B?...?=" words (white space between two words
// is dropped, as RFC 2047 says).
inline std::string DecodeHeaderValue(const std::string& header) {
    std::string value;
    // Drops just the CR LF of a fold; the space that begins the continuation line stays.
    for (const std::string& line : SplitCrLf(header))
        value += line;
    std::string out;
    std::size_t i = 0;
    bool lastWasWord = false;
    while (i < value.size()) {
        const std::size_t start = value.find("=?UTF-8?B?", i);
        if (start == std::string::npos) {
            out += value.substr(i);
            break;
        }
        std::string between = value.substr(i, start - i);
        // Spaces are dropped only between two encoded words; before the first word, or beside
        // plain text, they are kept.
        if (!(lastWasWord && between.find_first_not_of(' ') == std::string::npos))
            out += between;
        const std::size_t end = value.find("?=", start + 10);
        // 10 is the length of the opening =?UTF-8?B?.
        const std::string b64 = value.substr(start + 10, end - start - 10);
        out += QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString();
        i = end + 2;
        lastWasWord = true;
    }
    return out;
}

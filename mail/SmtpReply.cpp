// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpReply.h"

#include "core/AsciiCase.h"

#include <algorithm>

namespace SmtpReply {

namespace {

// Tests the byte range itself, so the locale and negative char values play no part.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string_view WithoutLineEnd(std::string_view line) {
    // Strips any run of CR and LF, so "250 OK\r\n" and "250 OK\n" both give "250 OK". The result
    // points into the caller's text and must not outlive it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool IsLastLine(std::string_view line) {
    // Only three digits and "-" announce more lines: "250-SIZE" continues, while "250 OK", a bare
    // "250" and a line with no code at all end the reply.
    return !(line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
             line[3] == '-');
}

int Code(const std::vector<std::string>& lines) {
    if (lines.empty())
        return 0;
    const std::string& line = lines.back();
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool MentionsStartTls(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return AsciiCase::ToUpper(line).find("STARTTLS") != std::string::npos;
    });
}

std::string Shown(std::string_view line) {
    std::string text(WithoutLineEnd(line));
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned value keeps bytes from 0x80 up out of the control range where char is
        // signed; they stay as they are here, while Text replaces them too.
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return text;
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = WithoutLineEnd(lines[i]);
        if (i > 0) {
            // Only a line with the first line's code loses its four characters: "550-No such" and
            // "550 user" become "550-No such user".
            if (line.size() >= 4 && line.substr(0, 3) == std::string_view(lines[0]).substr(0, 3))
                line.remove_prefix(4);
            text += ' ';
        }
        text += line;
    }
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F)
            c = '?';
    }
    return text;
}

std::vector<std::string> Extensions(const std::vector<std::string>& lines) {
    std::vector<std::string> extensions;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = WithoutLineEnd(lines[i]);
        if (line.size() <= 4)
            continue;
        // Capitals here let Offers and AuthMethods compare exactly, so a keyword given to Offers
        // must be in capitals as well.
        std::string extension = AsciiCase::ToUpper(line.substr(4));
        if (extension.starts_with("AUTH="))
            extension[4] = ' ';
        extensions.push_back(std::move(extension));
    }
    return extensions;
}

bool Offers(const std::vector<std::string>& extensions, std::string_view keyword) {
    return std::any_of(extensions.begin(), extensions.end(), [keyword](const std::string& e) {
        // The keyword must end at a space or at the end: "SIZE" matches "SIZE 1000" but not
        // "SIZEX".
        return e == keyword ||
               (e.starts_with(keyword) && e.size() > keyword.size() && e[keyword.size()] == ' ');
    });
}

std::vector<std::string> AuthMethods(const std::vector<std::string>& extensions) {
    std::vector<std::string> methods;
    for (const std::string& extension : extensions) {
        if (!extension.starts_with("AUTH "))
            continue;
        std::size_t start = 5;
        while (start < extension.size()) {
            // In "AUTH PLAIN LOGIN" the first method spans 5 to 10 and the next 11 to 16, where
            // the missing space makes the text's end the limit. Doubled spaces give empty pieces,
            // which are dropped.
            const std::size_t end = std::min(extension.find(' ', start), extension.size());
            if (end > start)
                methods.push_back(extension.substr(start, end - start));
            start = end + 1;
        }
    }
    return methods;
}

} // namespace SmtpReply

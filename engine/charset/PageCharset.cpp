// SPDX-License-Identifier: Apache-2.0
#include "engine/charset/PageCharset.h"

#include <algorithm>
#include <cctype>

namespace PageCharset {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// A charset name goes to iconv as its source encoding, so only the characters of registered
// names pass (no '/' that would add conversion options, nothing unprintable).
std::string CleanLabel(std::string_view label) {
    constexpr std::size_t kMaxLabel = 40;
    if (label.empty() || label.size() > kMaxLabel)
        return {};
    for (char c : label) {
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                        c == '.' || c == ':';
        if (!ok)
            return {};
    }
    return std::string(label);
}

// Reads the value after "charset=" at `pos` of `text`: optionally quoted, ending at a quote,
// white space, ';', '/' or '>'.
std::string ValueAt(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\''))
        ++pos;
    std::size_t end = pos;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != '"' && text[end] != '\'' &&
           text[end] != ';' && text[end] != '>' && text[end] != '/' && text[end] != ',')
        ++end;
    return CleanLabel(text.substr(pos, end - pos));
}

// Position just after "charset" followed by optional blanks and '=', from `from`; npos if none.
std::size_t FindCharsetParam(std::string_view lower, std::size_t from, std::size_t limit) {
    for (std::size_t at = lower.find("charset", from); at != std::string_view::npos && at < limit;
         at = lower.find("charset", at + 1)) {
        std::size_t p = at + 7;
        while (p < lower.size() && IsSpace(lower[p]))
            ++p;
        if (p < lower.size() && lower[p] == '=')
            return p + 1;
    }
    return std::string_view::npos;
}

// Where <meta> declarations are looked for: the first kSniffBytes, and nothing after the end of
// the document head or the start of its body.
std::size_t DeclarationAreaSize(std::string_view head) {
    std::size_t size = std::min(head.size(), kSniffBytes);
    const std::string lower = LowerCopy(head.substr(0, size));
    for (const char* end : {"</head", "<body"})
        size = std::min(size, lower.find(end) == std::string::npos ? size : lower.find(end));
    return size;
}

} // namespace

std::string FromContentType(std::string_view contentType) {
    const std::string lower = LowerCopy(contentType);
    const std::size_t semicolon = lower.find(';');
    if (semicolon == std::string::npos)
        return {};
    const std::size_t value = FindCharsetParam(lower, semicolon, lower.size());
    if (value == std::string::npos)
        return {};
    return ValueAt(contentType, value);
}

std::string FromMeta(std::string_view head) {
    // Only the start of the document head counts, so that how much of the body has arrived
    // when the fetcher decides can never change the answer.
    const std::string lower = LowerCopy(head.substr(0, DeclarationAreaSize(head)));
    for (std::size_t tag = lower.find("<meta"); tag != std::string::npos;
         tag = lower.find("<meta", tag + 5)) {
        const std::size_t close = lower.find('>', tag);
        const std::size_t limit = close == std::string::npos ? lower.size() : close;
        const std::size_t value = FindCharsetParam(lower, tag, limit);
        if (value == std::string::npos)
            continue;
        if (std::string label = ValueAt(head, value); EncodingLabels::Find(label))
            return label;
    }
    return {};
}

bool HeadIsComplete(std::string_view head) {
    if (DeclarationAreaSize(head) < std::min(head.size(), kSniffBytes))
        return true; // the end of the head (or the start of the body) has arrived
    const std::string lower = LowerCopy(head.substr(0, kSniffBytes));
    // A declaration counts only once its tag is closed, so that it cannot still be growing; a
    // tag whose charset is no usable name is passed over by FromMeta and does not end the wait.
    for (std::size_t tag = lower.find("<meta"); tag != std::string::npos;
         tag = lower.find("<meta", tag + 5)) {
        const std::size_t close = lower.find('>', tag);
        if (close == std::string::npos)
            return false;
        const std::size_t value = FindCharsetParam(lower, tag, close);
        if (value != std::string::npos && EncodingLabels::Find(ValueAt(head, value)))
            return true;
    }
    return false;
}

namespace {

struct Bom {
    std::string_view bytes;
    const Encoding& (*encoding)();
};

const Bom kBoms[] = {
    {"\xef\xbb\xbf", &EncodingLabels::Utf8},
    {"\xfe\xff", &EncodingLabels::Utf16Be},
    {"\xff\xfe", &EncodingLabels::Utf16Le},
};

} // namespace

bool BomIsDecided(std::string_view start) {
    for (const Bom& bom : kBoms) {
        if (start.size() < bom.bytes.size() && bom.bytes.substr(0, start.size()) == start)
            return false; // could still become this mark
    }
    return true;
}

Decision Decide(std::string_view start, std::string_view headerLabel) {
    for (const Bom& bom : kBoms) {
        if (start.substr(0, bom.bytes.size()) == bom.bytes)
            return {&bom.encoding(), bom.bytes.size()};
    }
    if (const Encoding* header = EncodingLabels::Find(headerLabel))
        return {header, 0};
    if (const Encoding* meta = EncodingLabels::Find(FromMeta(start))) {
        if (EncodingLabels::IsUtf16(*meta))
            return {&EncodingLabels::Utf8(), 0};
        if (meta->name == "x-user-defined")
            return {&EncodingLabels::Windows1252(), 0};
        return {meta, 0};
    }
    return {&EncodingLabels::Utf8(), 0};
}

} // namespace PageCharset

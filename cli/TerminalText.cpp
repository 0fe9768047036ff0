// SPDX-License-Identifier: Apache-2.0
#include "cli/TerminalText.h"

#include <algorithm>
#include <cstddef>

namespace {

// Replaces control characters with visible hex text and copies other bytes unchanged. EscapeLines
// cuts the text at line feeds and passes each piece to Escape, which goes through ASCII byte by
// byte and through UTF-8 by whole sequences. SequenceLength tells which bytes belong together, so
// that the 0x82 inside the euro sign (e2 82 ac) is not mistaken for a control.
constexpr char kHex[] = "0123456789abcdef";

// Writes the high half of the byte, then the low: 0x1b after the prefix \x gives \x1b.
void AppendEscape(std::string& out, const char* prefix, unsigned char value) {
    out += prefix;
    out += kHex[value >> 4];
    out += kHex[value & 0x0f];
}

bool IsContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xbf;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The range allowed for the second byte, narrowed below for some leads; later bytes take the
    // full range.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // 0xc0 and 0xc1 are left out, as they could only begin overlong forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // Below 0x90 the form would be overlong; after 0xf4, above 0x8f it would pass U+10FFFF.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The length is tested first, so byte(1) is not read past the end of a cut-off sequence.
    if (at + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i)))
            return 0;
    }
    return length;
}

} // namespace

std::string TerminalText::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7f)
                AppendEscape(out, "\\x", c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            // Not UTF-8: a byte a terminal might still read as a C1 control is escaped.
            if (c <= 0x9f)
                AppendEscape(out, "\\x", c);
            else
                out += static_cast<char>(c);
            // Only one byte is passed over, so a valid sequence right after it is still
            // recognised.
            ++i;
        } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            AppendEscape(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string TerminalText::EscapeLines(std::string_view text) {
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        // Without a further LF, find gives npos and min makes it the end of the text; no LF is
        // then added.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out += Escape(text.substr(start, end - start));
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The text lines of a page as they are made: runs of visible text go into the open line, runs
// of white space become one space between them, a break ends the line when it has text (so
// lines are trimmed and never empty). The ended lines, each followed by its LF, are taken off
// the front in batches; the open line stays. Owned by one reader, on its thread.

#include "engine/text/ByteBuffer.h"
#include "engine/text/LongLineCut.h"

#include <array>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace TextLinesDetail {
// Bytes that begin white space: ASCII's, and 0xC2 of the no-break space.
constexpr std::array<bool, 256> MakeSpaceStarts() {
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\f'})
        table[c] = true;
    table[0xc2] = true;
    return table;
}
inline constexpr std::array<bool, 256> kSpaceStart = MakeSpaceStarts();
} // namespace TextLinesDetail

class TextLines {
public:
    // Text as a reader sees it: white space (a no-break space too) separates words; with
    // `keepLineEnds` an LF also ends the line.
    void Text(std::string_view text, bool keepLineEnds) {
        const char* p = text.data();
        const std::size_t n = text.size();
        // Each byte makes at most one byte and one space; a 0xC2 held back, two more.
        const std::size_t base = m_out.Size();
        char* const start = m_out.Extend(n + 3);
        char* out = start;
        std::size_t i = 0;
        if (m_pendingC2) {
            m_pendingC2 = false;
            if (n > 0 && p[0] == '\xa0') {
                m_space = true;
                i = 1;
            } else {
                out = Visible(out, '\xc2');
            }
        }
        for (; i < n; ++i) {
            const char c = p[i];
            if (!TextLinesDetail::kSpaceStart[static_cast<unsigned char>(c)]) {
                out = Visible(out, c);
                continue;
            }
            if (c == '\xc2') {
                if (i + 1 == n) { // cut between the bytes of a character
                    m_pendingC2 = true;
                    break;
                }
                if (p[i + 1] != '\xa0') {
                    out = Visible(out, c); // another character that begins with 0xC2
                    continue;
                }
                ++i; // a no-break space
                m_space = true;
            } else if (c == '\n' && keepLineEnds) {
                if (m_text) {
                    *out++ = '\n';
                    m_ended = base + static_cast<std::size_t>(out - start);
                }
                m_text = false;
                m_space = false;
            } else {
                m_space = true;
            }
        }
        m_out.Truncate(base + static_cast<std::size_t>(out - start));
    }
    void Space() { m_space = true; }
    void Break() {
        if (m_text) {
            m_out.PushBack('\n');
            m_ended = m_out.Size();
        }
        m_text = false;
        m_space = false;
    }
    // Ends the page's text: a last line is ended.
    void Finish() {
        if (m_pendingC2) {
            m_pendingC2 = false;
            char* out = m_out.Extend(2);
            m_out.Truncate(static_cast<std::size_t>(Visible(out, '\xc2') - m_out.Data()));
        }
        Break();
    }

    // An open line longer than `longest` is cut there (never inside a character): its first
    // part becomes a line of its own, and its last `overlap` bytes before the cut begin the
    // open line again, so that a word across the cut is whole on one side. True when it cut.
    bool CutLongLine(std::size_t longest, std::size_t overlap) {
        return LongLineCut::Cut(m_out, m_ended, longest, overlap, true);
    }

    // The ended lines, each followed by its LF.
    std::string_view Lines() const { return std::string_view(m_out.Data(), m_ended); }
    // Forgets the ended lines; the open line moves to the front.
    void RemoveLines() {
        const std::size_t open = m_out.Size() - m_ended;
        if (open > 0 && m_ended > 0)
            std::memmove(m_out.Data(), m_out.Data() + m_ended, open);
        m_out.Truncate(open);
        m_ended = 0;
    }

private:
    char* Visible(char* out, char c) {
        if (m_space && m_text)
            *out++ = ' ';
        m_space = false;
        m_text = true;
        *out++ = c;
        return out;
    }

    ByteBuffer m_out;
    std::size_t m_ended = 0;
    bool m_text = false;  // the open line has text
    bool m_space = false; // white space came after the open line's text
    bool m_pendingC2 = false;
};

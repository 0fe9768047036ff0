// SPDX-License-Identifier: Apache-2.0
#pragma once
// A batch of text lines being read: the text as it arrives, appended in bulk, of which the part
// up to the last LF is whole lines (each ended by its LF) and the rest the open line. The
// reader hands the whole lines on and keeps the open line, so the buffer stays about a batch
// long whatever the page; nothing is kept per line. Owned by one reader, on its thread.

#include "engine/text/ByteBuffer.h"
#include "engine/text/LongLineCut.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class LineBatch {
public:
    // Appends text that holds no CR; an LF in it ends a line.
    void Append(std::string_view text) {
        if (text.empty())
            return;
        const std::size_t before = m_text.Size();
        m_text.Append(text.data(), text.size());
        if (const void* lf = ::memrchr(text.data(), '\n', text.size()))
            m_ended =
                before + static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    // Marks the open line as begun even while it is empty (a part made only of CRs begins one).
    void SetOpen(bool open) { m_bOpen = open; }
    bool HasOpenLine() const { return m_bOpen || m_text.Size() > m_ended; }

    // The whole lines, each ended by its LF.
    std::string_view Lines() const { return std::string_view(m_text.Data(), m_ended); }
    // An open line longer than `longest` becomes windows of about `window` bytes, ended, that
    // overlap by `overlap`; its last part stays open (LongLineCut::CutWindows). True when it
    // cut.
    bool CutIntoWindows(std::size_t longest, std::size_t window, std::size_t overlap) {
        return LongLineCut::CutWindows(m_text, m_ended, longest, window, overlap, m_scratch);
    }
    // All of it: the whole lines, then what the open line holds so far.
    std::string_view Text() const { return std::string_view(m_text.Data(), m_text.Size()); }
    // Forgets all of it; a line that was open goes on being open. The room stays.
    void RemoveText() {
        m_bOpen = m_bOpen || m_text.Size() > m_ended;
        m_text.Truncate(0);
        m_ended = 0;
    }
    // Forgets the whole lines; the open line moves to the front. The room stays.
    void RemoveLines() {
        const std::size_t open = m_text.Size() - m_ended;
        if (open > 0 && m_ended > 0)
            std::memmove(m_text.Data(), m_text.Data() + m_ended, open);
        m_text.Truncate(open);
        m_ended = 0;
    }
    // Ends the open line with an LF, when there is one.
    void EndOpenLine() {
        if (HasOpenLine()) {
            m_text.PushBack('\n');
            m_ended = m_text.Size();
        }
        m_bOpen = false;
    }
    void DropOpenLine() {
        m_text.Truncate(m_ended);
        m_bOpen = false;
    }
    // Empties the batch and gives its memory back.
    void Clear() {
        m_text.Release();
        std::string().swap(m_scratch);
        m_ended = 0;
        m_bOpen = false;
    }

private:
    ByteBuffer m_text;
    std::string m_scratch;   // the open line while it is cut into windows
    std::size_t m_ended = 0; // bytes of whole lines at the front
    bool m_bOpen = false;
};

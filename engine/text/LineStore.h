// SPDX-License-Identifier: Apache-2.0
#pragma once
// The lines of one page in compact form: every line's bytes one after the other in a single
// buffer, each ended line followed by an LF, so that the ended lines are one run of text that
// a scanner can take whole; each line's length as a variable-length number (one byte for a
// line shorter than 128 bytes), with a checkpoint every 64 lines for access by index. A page
// of any shape costs little more than its own size, and no line has a heap block of its own.
// A line can be built from several parts (the fetcher adds what each received block holds);
// until it is ended it is the open line, which is not counted and can be dropped.

#include "engine/text/ByteBuffer.h"

#include <cstddef>
#include <string_view>
#include <vector>

class LineStore {
public:
    // Appends `part` to the open line, opening one if none is open (also when `part` is empty).
    void Append(std::string_view part) {
        if (!m_bOpen) {
            m_openStart = m_text.Size();
            m_bOpen = true;
        }
        m_text.Append(part.data(), part.size());
    }
    // Ends the open line; with none open, adds an empty line.
    void EndLine();
    void AddLine(std::string_view line) {
        Append(line);
        EndLine();
    }
    bool HasOpenLine() const { return m_bOpen; }
    // What the open line holds so far (empty when none is open).
    std::string_view OpenLine() const {
        return m_bOpen ? std::string_view(m_text.Data() + m_openStart, m_text.Size() - m_openStart)
                       : std::string_view();
    }
    // Forgets the open line's bytes.
    void DropOpenLine();

    std::size_t LineCount() const { return m_lineCount; }
    // The ended lines as one run of text, each line followed by its LF.
    std::string_view EndedText() const {
        return std::string_view(m_text.Data(), m_bOpen ? m_openStart : m_text.Size());
    }
    // The line at `index`, which must be below LineCount(), without its LF. Valid until the
    // store changes; the LF follows it in memory.
    std::string_view Line(std::size_t index) const;

    // Empties the store and gives its memory back.
    void Clear();

    // Walks the ended lines in order, cheaper than Line() for each index.
    class Reader {
    public:
        explicit Reader(const LineStore& store) : m_store(store) {}
        bool Next(std::string_view& line);

    private:
        const LineStore& m_store;
        std::size_t m_index = 0;
        std::size_t m_textAt = 0;
        std::size_t m_lengthAt = 0;
    };

private:
    static constexpr std::size_t kCheckpointEvery = 64;

    struct Checkpoint {
        std::size_t text;   // where the line starts in m_text
        std::size_t length; // where its length starts in m_lengths
    };

    // Reads the number at `at` in m_lengths and moves `at` past it.
    std::size_t ReadLength(std::size_t& at) const;

    ByteBuffer m_text;
    ByteBuffer m_lengths;
    std::vector<Checkpoint> m_checkpoints;
    std::size_t m_lineCount = 0;
    std::size_t m_openStart = 0;
    bool m_bOpen = false;
};

// SPDX-License-Identifier: Apache-2.0
#include "engine/text/LineStore.h"

#include <cstdint>
#include <cstring>

void LineStore::EndLine() {
    const std::size_t start = m_bOpen ? m_openStart : m_text.Size();
    // Runs before this line's length is written, so m_lengths.Size() is where that length will
    // start.
    if (m_lineCount % kCheckpointEvery == 0)
        m_checkpoints.push_back({start, m_lengths.Size()});
    // Measured before the LF goes in, so stored lengths leave it out and readers add 1.
    std::size_t length = m_text.Size() - start;
    m_text.PushBack('\n');
    // Seven bits per byte, lowest first, the high bit meaning more follow: 300 is stored as 0xAC
    // 0x02.
    while (length >= 0x80) {
        m_lengths.PushBack(static_cast<char>(0x80 | (length & 0x7F)));
        length >>= 7;
    }
    m_lengths.PushBack(static_cast<char>(length));
    ++m_lineCount;
    m_bOpen = false;
}

void LineStore::DropOpenLine() {
    if (!m_bOpen)
        return;
    // Lengths and checkpoints are written only by EndLine, so the text alone needs undoing.
    m_text.Truncate(m_openStart);
    m_bOpen = false;
}

std::size_t LineStore::ReadLength(std::size_t& at) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_lengths.Data());
    std::size_t length = 0;
    int shift = 0;
    for (;;) {
        const std::uint8_t b = bytes[at++];
        length |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (b < 0x80)
            return length;
        shift += 7;
    }
}

std::string_view LineStore::Line(std::size_t index) const {
    const Checkpoint& checkpoint = m_checkpoints[index / kCheckpointEvery];
    std::size_t text = checkpoint.text;
    std::size_t at = checkpoint.length;
    // Index 130 starts from checkpoint 2 and skips two lengths, which leaves `at` on the line's
    // own.
    for (std::size_t skip = index % kCheckpointEvery; skip > 0; --skip)
        text += ReadLength(at) + 1; // and its LF
    return std::string_view(m_text.Data() + text, ReadLength(at));
}

void LineStore::Clear() {
    m_text.Release();
    m_lengths.Release();
    // The swap frees the capacity, which clear() would keep.
    std::vector<Checkpoint>().swap(m_checkpoints);
    m_lineCount = 0;
    m_openStart = 0;
    m_bOpen = false;
}

bool LineStore::Reader::Next(std::string_view& line) {
    // An open line is not counted, so the walk stops before it.
    if (m_index >= m_store.m_lineCount)
        return false;
    const std::size_t length = m_store.ReadLength(m_lengthAt);
    line = std::string_view(m_store.m_text.Data() + m_textAt, length);
    m_textAt += length + 1; // and its LF
    ++m_index;
    return true;
}

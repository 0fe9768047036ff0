// SPDX-License-Identifier: Apache-2.0
#pragma once
// A set of line keys of the words of one page (AlertState::LineKey with the word's place mixed
// in): open addressing in one array, so that a page with many hit lines costs no allocation per
// line. Used by RecordSink on the worker's thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class LineKeySet {
public:
    // True when the key of `word` was not in the set and is now.
    bool Insert(int word, std::uint64_t key) {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const std::uint64_t stored = Stored(word, key);
        for (std::size_t at = stored & (m_slots.size() - 1);;
             at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at] == stored)
                return false;
            if (m_slots[at] == 0) {
                m_slots[at] = stored;
                ++m_count;
                return true;
            }
        }
    }
    bool Contains(int word, std::uint64_t key) const {
        if (m_slots.empty())
            return false;
        const std::uint64_t stored = Stored(word, key);
        for (std::size_t at = stored & (m_slots.size() - 1);;
             at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at] == stored)
                return true;
            if (m_slots[at] == 0)
                return false;
        }
    }

private:
    // Never 0, which marks a free slot; the word's place spread over every bit.
    static std::uint64_t Stored(int word, std::uint64_t key) {
        std::uint64_t mixed = key ^ (static_cast<std::uint64_t>(word) + 1) * 0x9E3779B97F4A7C15ull;
        mixed ^= mixed >> 29;
        return mixed == 0 ? 1 : mixed;
    }
    void Grow() {
        std::vector<std::uint64_t> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        m_count = 0;
        for (const std::uint64_t stored : old) {
            if (stored == 0)
                continue;
            std::size_t at = stored & (m_slots.size() - 1);
            while (m_slots[at] != 0)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = stored;
            ++m_count;
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_count = 0;
};

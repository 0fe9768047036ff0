// SPDX-License-Identifier: Apache-2.0
#pragma once
// A run of bytes that grows geometrically with realloc: a big block then grows without a copy
// (glibc moves large blocks by remapping their pages), so a page being read never needs room
// for two copies of itself. Owns its memory; movable, not copyable.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

class ByteBuffer {
public:
    ByteBuffer() = default;
    // A moved-from buffer is empty and can be used again.
    ByteBuffer(ByteBuffer&& other) noexcept
        : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        if (this != &other) {
            m_data = std::move(other.m_data);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }

    char* Data() { return m_data.get(); }
    const char* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    void Append(const char* bytes, std::size_t count) {
        if (count == 0)
            return;
        if (m_capacity - m_size < count)
            Grow(count);
        std::memcpy(m_data.get() + m_size, bytes, count);
        m_size += count;
    }
    void PushBack(char byte) {
        if (m_size == m_capacity)
            Grow(1);
        m_data.get()[m_size++] = byte;
    }
    // Makes room for `count` more bytes and returns where they go; they count as held until
    // Truncate says how many were written.
    char* Extend(std::size_t count) {
        if (m_capacity - m_size < count)
            Grow(count);
        char* at = m_data.get() + m_size;
        m_size += count;
        return at;
    }
    // Keeps the first `size` bytes (no more than there are); the room stays.
    void Truncate(std::size_t size) {
        if (size < m_size)
            m_size = size;
    }
    // Empties the buffer and gives its memory back.
    void Release() {
        m_data.reset();
        m_size = m_capacity = 0;
    }

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };

    void Grow(std::size_t atLeast);

    std::unique_ptr<char, Free> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

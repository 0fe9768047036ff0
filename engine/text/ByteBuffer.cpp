// SPDX-License-Identifier: Apache-2.0
#include "engine/text/ByteBuffer.h"

#include <new>

void ByteBuffer::Grow(std::size_t atLeast) {
    constexpr std::size_t kFirst = 256;
    std::size_t capacity = m_capacity < kFirst ? kFirst : m_capacity * 2;
    if (capacity - m_size < atLeast)
        capacity = m_size + atLeast;
    // realloc keeps the old block valid when it fails; the owner still holds it.
    void* grown = std::realloc(m_data.get(), capacity);
    if (!grown)
        throw std::bad_alloc();
    (void)m_data.release();
    m_data.reset(static_cast<char*>(grown));
    m_capacity = capacity;
}

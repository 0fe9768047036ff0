// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the next byte of a small set is in a run of text: the inner loops of the HTML tokenizer
// and of the text lines, sixteen bytes at a time where the processor has SSE2, a byte at a time
// elsewhere. Plain functions, usable on any thread.

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteScan {

// The first index from `i` below `n` whose byte is one of `set` (at most six bytes; `table`
// marks the same bytes), or `n`.
template <std::size_t N>
std::size_t FindAny(const char* p, std::size_t i, std::size_t n, const char (&set)[N],
                    const std::array<bool, 256>& table) {
    static_assert(N >= 2 && N <= 7, "one to six bytes, and the string's end");
#if defined(__SSE2__)
    __m128i wanted[N - 1];
    for (std::size_t k = 0; k + 1 < N; ++k)
        wanted[k] = _mm_set1_epi8(set[k]);
    while (i + 16 <= n) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_cmpeq_epi8(chunk, wanted[0]);
        for (std::size_t k = 1; k + 1 < N; ++k)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, wanted[k]));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i < n && !table[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

} // namespace ByteScan

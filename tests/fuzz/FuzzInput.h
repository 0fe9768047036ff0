// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reads a fuzz input from the front: a few bytes of choices, then the rest as data. Past the
// end every choice is 0, so any input, the empty one too, is a valid case.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_text(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte() {
        if (m_text.empty())
            return 0;
        const auto byte = static_cast<std::uint8_t>(m_text.front());
        m_text.remove_prefix(1);
        return byte;
    }
    std::string_view Rest() const { return m_text; }

private:
    std::string_view m_text;
};

// A broken expectation: abort, so that libFuzzer keeps the input and a replay test fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__,          \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

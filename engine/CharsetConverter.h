// SPDX-License-Identifier: Apache-2.0
#pragma once
// Converts a page body from its declared charset to UTF-8 as it arrives, chunk by chunk, with
// iconv. A sequence split between two chunks is kept for the next one; a byte that is invalid in
// the source charset is passed on unchanged. Owned by the page fetcher, one per download.

#include <memory>
#include <string>
#include <string_view>

class CharsetConverter {
public:
    // An empty label, a UTF-8 label and a charset that iconv does not know give a converter
    // that passes every byte through unchanged.
    explicit CharsetConverter(const std::string& label);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    bool IsConverting() const { return m_cd != nullptr; }

    // Appends the UTF-8 form of `input` to `output`.
    void Convert(std::string_view input, std::string& output);
    // Flushes what is left at the end of the body (an unfinished sequence is passed on as is).
    void Finish(std::string& output);

private:
    void Run(std::string_view input, std::string& output, bool last);

    void* m_cd = nullptr; // iconv_t
    std::string m_carry;  // start of a sequence that the previous chunk cut off
};

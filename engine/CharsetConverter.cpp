// SPDX-License-Identifier: Apache-2.0
#include "CharsetConverter.h"

#include "PageCharset.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {
iconv_t AsIconv(void* cd) {
    return static_cast<iconv_t>(cd);
}
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); // failure
} // namespace

CharsetConverter::CharsetConverter(const std::string& label) {
    if (label.empty() || PageCharset::IsUtf8(label))
        return;
    iconv_t cd = iconv_open("UTF-8", label.c_str());
    if (cd != kNoIconv)
        m_cd = cd;
}

CharsetConverter::~CharsetConverter() {
    if (m_cd)
        iconv_close(AsIconv(m_cd));
}

void CharsetConverter::Convert(std::string_view input, std::string& output) {
    if (!m_cd) {
        output.append(input);
        return;
    }
    if (m_carry.empty()) {
        Run(input, output, false);
        return;
    }
    std::string joined = std::move(m_carry);
    m_carry.clear();
    joined.append(input);
    Run(joined, output, false);
}

void CharsetConverter::Finish(std::string& output) {
    if (!m_cd)
        return;
    std::string rest = std::move(m_carry);
    m_carry.clear();
    Run(rest, output, true);
    // Return to the initial shift state (stateful charsets may owe a closing sequence).
    char buffer[64];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(AsIconv(m_cd), nullptr, nullptr, &out, &outLeft);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
}

void CharsetConverter::Run(std::string_view input, std::string& output, bool last) {
    // iconv's input pointer is not const in its declaration but is only read.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(AsIconv(m_cd), &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL && !last) {
            m_carry.assign(in, inLeft); // an unfinished sequence: wait for the next chunk
            return;
        }
        // An invalid (or, at the end, unfinished) sequence: pass one byte on as it is.
        output.push_back(*in);
        ++in;
        --inLeft;
    }
}

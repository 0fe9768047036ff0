// SPDX-License-Identifier: Apache-2.0
#include "engine/charset/CharsetConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {
iconv_t AsIconv(void* cd) {
    return static_cast<iconv_t>(cd);
}
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); // failure
constexpr std::string_view kReplacement = "\xef\xbf\xbd";                           // U+FFFD
} // namespace

CharsetConverter::CharsetConverter(std::string_view label, StopRequest stop)
    : m_stop(std::move(stop)) {
    const EncodingLabels::Encoding* encoding = EncodingLabels::Find(label);
    if (!encoding || EncodingLabels::IsUtf8(*encoding))
        return;
    if (encoding->name == "x-user-defined") {
        m_mode = Mode::UserDefined;
    } else if (encoding->name == "replacement") {
        m_mode = Mode::Replacement;
    } else {
        iconv_t cd = iconv_open("UTF-8", encoding->iconvName);
        if (cd == kNoIconv)
            return;
        m_cd = cd;
        m_mode = Mode::Iconv;
        // Browsers give the bytes that these code pages leave undefined the C1 controls' code
        // points, where iconv refuses them.
        m_bC1Controls = encoding->name.substr(0, 8) == "windows-";
    }
    m_encoding = encoding;
}

CharsetConverter::~CharsetConverter() {
    if (m_cd)
        iconv_close(AsIconv(m_cd));
}

bool CharsetConverter::Convert(std::string_view input, std::string& output, std::size_t room) {
    if (m_mode == Mode::PassThrough) {
        const bool whole = input.size() <= room;
        output.append(whole ? input : input.substr(0, room));
        return whole;
    }
    if (m_mode != Mode::Iconv)
        return RunByHand(input, output, room);
    if (m_carry.empty())
        return Run(input, output, room, false);
    std::string joined = std::move(m_carry);
    m_carry.clear();
    joined.append(input);
    return Run(joined, output, room, false);
}

bool CharsetConverter::Finish(std::string& output, std::size_t room) {
    if (m_mode != Mode::Iconv)
        return true;
    std::string rest = std::move(m_carry);
    m_carry.clear();
    if (!Run(rest, output, room, true))
        return false;
    // Return to the initial shift state (stateful charsets may owe a closing sequence).
    char buffer[64];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(AsIconv(m_cd), nullptr, nullptr, &out, &outLeft);
    const auto made = static_cast<std::size_t>(out - buffer);
    if (made > room)
        return false;
    output.append(buffer, made);
    return true;
}

bool CharsetConverter::AppendInvalid(unsigned char byte, std::string& output,
                                     std::size_t& room) const {
    if (m_bC1Controls && byte >= 0x80 && byte <= 0x9f) {
        if (room < 2)
            return false;
        output.push_back('\xc2');
        output.push_back(static_cast<char>(byte));
        room -= 2;
        return true;
    }
    if (room < kReplacement.size())
        return false;
    output.append(kReplacement);
    room -= kReplacement.size();
    return true;
}

bool CharsetConverter::Run(std::string_view input, std::string& output, std::size_t& room,
                           bool last) {
    // iconv's input pointer is not const in its declaration but is only read.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        // Some charsets convert slowly and grow much; a closing program must not wait for a
        // whole block of them.
        if (room == 0 || (m_stop && m_stop()))
            return false;
        char* out = buffer;
        const std::size_t outSize = std::min(sizeof buffer, room);
        std::size_t outLeft = outSize;
        const std::size_t rc = iconv(AsIconv(m_cd), &in, &inLeft, &out, &outLeft);
        const std::size_t made = outSize - outLeft;
        output.append(buffer, made);
        room -= made;
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            if (made == 0)
                return false; // the next character does not fit into the room that is left
            continue;
        }
        if (errno == EINVAL && !last) {
            m_carry.assign(in, inLeft); // an unfinished sequence: wait for the next chunk
            return true;
        }
        // An invalid (or, at the end, unfinished) sequence: one character for its first byte,
        // and the bytes after it are read anew.
        if (!AppendInvalid(static_cast<unsigned char>(*in), output, room))
            return false;
        ++in;
        --inLeft;
    }
    return true;
}

bool CharsetConverter::RunByHand(std::string_view input, std::string& output, std::size_t& room) {
    if (m_mode == Mode::Replacement) {
        // The whole body is one replacement character: such a page is not meant to be read.
        if (input.empty() || m_bReplaced)
            return true;
        if (room < kReplacement.size())
            return false;
        output.append(kReplacement);
        room -= kReplacement.size();
        m_bReplaced = true;
        return true;
    }
    // x-user-defined: ASCII as it is, every other byte a character of the Private Use Area.
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < input.size(); at += kBlock) {
        if (m_stop && m_stop())
            return false;
        for (const char c : input.substr(at, kBlock)) {
            const auto byte = static_cast<unsigned char>(c);
            const std::size_t size = byte < 0x80 ? 1 : 3;
            if (size > room)
                return false;
            if (byte < 0x80) {
                output.push_back(c);
            } else {
                const unsigned code = 0xf780 + (byte - 0x80u);
                output.push_back(static_cast<char>(0xe0 | (code >> 12)));
                output.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
                output.push_back(static_cast<char>(0x80 | (code & 0x3f)));
            }
            room -= size;
        }
    }
    return true;
}

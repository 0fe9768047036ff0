#include "CharsetConverter.h"

#include "PageCharset.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {
iconv_t AsIconv(void* cd) {
    return static_cast<iconv_t>(cd);
}
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); // failure
} // namespace

CharsetConverter::CharsetConverter(const std::string& label, StopRequest stop)
    : m_stop(std::move(stop)) {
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

bool CharsetConverter::Convert(std::string_view input, std::string& output, std::size_t room) {
    if (!m_cd) {
        const bool whole = input.size() <= room;
        output.append(whole ? input : input.substr(0, room));
        return whole;
    }
    if (m_carry.empty())
        return Run(input, output, room, false);
    std::string joined = std::move(m_carry);
    m_carry.clear();
    joined.append(input);
    return Run(joined, output, room, false);
}

bool CharsetConverter::Finish(std::string& output, std::size_t room) {
    if (!m_cd)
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
        // An invalid (or, at the end, unfinished) sequence: pass one byte on as it is.
        if (room == 0)
            return false;
        output.push_back(*in);
        --room;
        ++in;
        --inLeft;
    }
    return true;
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Converts a page body from its charset to UTF-8 as it arrives, chunk by chunk, with iconv (and
// by hand for the two encodings iconv lacks). A sequence split between two chunks is kept for
// the next one; a sequence that is invalid in the source charset becomes U+FFFD, as browsers
// show it. Owned by the page fetcher, one per download; the output is bounded by the room the
// fetcher gives, and a long conversion asks `stop` between blocks, as the download asks its
// abort.

#include "engine/charset/EncodingLabels.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

class CharsetConverter {
public:
    using StopRequest = std::function<bool()>;
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    // `label` as EncodingLabels reads it. An empty label, one that names no encoding, and UTF-8
    // give a converter that passes every byte through unchanged.
    explicit CharsetConverter(std::string_view label, StopRequest stop = {});
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    bool IsConverting() const { return m_mode != Mode::PassThrough; }
    // The encoding converted from; UTF-8 when passing through.
    const EncodingLabels::Encoding& Encoding() const { return *m_encoding; }

    // Appends the UTF-8 form of `input` to `output`, at most `room` bytes of it and never half a
    // character. False when that was not all of it: the room ran out or `stop` said so; the
    // conversion is then over.
    bool Convert(std::string_view input, std::string& output, std::size_t room = kUnbounded);
    // Flushes what is left at the end of the body (an unfinished sequence becomes U+FFFD),
    // within `room` as Convert.
    bool Finish(std::string& output, std::size_t room = kUnbounded);

private:
    enum class Mode { PassThrough, Iconv, UserDefined, Replacement };

    bool Run(std::string_view input, std::string& output, std::size_t& room, bool last);
    bool RunByHand(std::string_view input, std::string& output, std::size_t& room);
    // Appends the character that an invalid byte stands for; false when it does not fit.
    bool AppendInvalid(unsigned char byte, std::string& output, std::size_t& room) const;

    const EncodingLabels::Encoding* m_encoding = &EncodingLabels::Utf8();
    Mode m_mode = Mode::PassThrough;
    bool m_bC1Controls = false; // undefined bytes 0x80 to 0x9F are the C1 controls
    bool m_bReplaced = false;   // the replacement encoding has written its one character
    void* m_cd = nullptr;       // iconv_t
    StopRequest m_stop;
    std::string m_carry; // start of a sequence that the previous chunk cut off
};

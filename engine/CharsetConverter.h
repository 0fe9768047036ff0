#pragma once
// Converts a page body from its declared charset to UTF-8 as it arrives, chunk by chunk, with
// iconv. A sequence split between two chunks is kept for the next one; a byte that is invalid in
// the source charset is passed on unchanged. Owned by the page fetcher, one per download; the
// output is bounded by the room the fetcher gives, and a long conversion asks `stop` between
// blocks, as the download asks its abort.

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

    // An empty label, a UTF-8 label and a charset that iconv does not know give a converter
    // that passes every byte through unchanged.
    explicit CharsetConverter(const std::string& label, StopRequest stop = {});
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    bool IsConverting() const { return m_cd != nullptr; }

    // Appends the UTF-8 form of `input` to `output`, at most `room` bytes of it and never half a
    // character. False when that was not all of it: the room ran out or `stop` said so; the
    // conversion is then over.
    bool Convert(std::string_view input, std::string& output, std::size_t room = kUnbounded);
    // Flushes what is left at the end of the body (an unfinished sequence is passed on as is),
    // within `room` as Convert.
    bool Finish(std::string& output, std::size_t room = kUnbounded);

private:
    bool Run(std::string_view input, std::string& output, std::size_t& room, bool last);

    void* m_cd = nullptr; // iconv_t
    StopRequest m_stop;
    std::string m_carry; // start of a sequence that the previous chunk cut off
};

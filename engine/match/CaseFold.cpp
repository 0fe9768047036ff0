// SPDX-License-Identifier: Apache-2.0
#include "engine/match/CaseFold.h"

#include <utf8proc.h>

#include <array>
#include <unordered_map>

namespace CaseFold {

namespace {

enum class Direction { Lower, Upper };

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// utf8proc upper-cases ß (U+00DF) to ẞ (U+1E9E), which is no simple mapping: ß has none and
// stays as it is. Every other code point follows utf8proc, which matches the simple mappings.
utf8proc_int32_t SimpleUpper(utf8proc_int32_t codePoint) {
    return codePoint == 0xDF ? codePoint : utf8proc_toupper(codePoint);
}

template <Direction D> Unit MapUnit(std::string_view text) {
    Unit unit;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size()), &codePoint);
    if (length <= 0) {
        unit.consumed = unit.length = 1; // not UTF-8: left as it is
        unit.bytes[0] = text[0];
        return unit;
    }
    unit.consumed = static_cast<std::uint8_t>(length);
    const utf8proc_int32_t mapped =
        D == Direction::Lower ? utf8proc_tolower(codePoint) : SimpleUpper(codePoint);
    if (mapped == codePoint) {
        unit.length = unit.consumed;
        for (std::size_t i = 0; i < unit.consumed; ++i)
            unit.bytes[i] = text[i];
    } else {
        unit.length = static_cast<std::uint8_t>(
            utf8proc_encode_char(mapped, reinterpret_cast<utf8proc_uint8_t*>(unit.bytes)));
    }
    return unit;
}

// Pages are full of two-byte letters (Latin, Greek, Cyrillic): their lower forms, U+0080 to
// U+07FF, come from a table that utf8proc fills once.
class TwoByteLower {
public:
    TwoByteLower() {
        for (unsigned cp = 0x80; cp < 0x800; ++cp) {
            const char encoded[2] = {static_cast<char>(0xC0 | (cp >> 6)),
                                     static_cast<char>(0x80 | (cp & 0x3F))};
            m_units[cp] = MapUnit<Direction::Lower>(std::string_view(encoded, 2));
        }
    }
    const Unit& Of(unsigned codePoint) const { return m_units[codePoint]; }

private:
    std::array<Unit, 0x800> m_units;
};

const TwoByteLower& TwoByteTable() {
    static const TwoByteLower table;
    return table;
}

template <Direction D> char MapAscii(char c) {
    return D == Direction::Lower ? LowerAscii(c) : UpperAscii(c);
}

// Runs of ASCII are mapped in one loop that the compiler can vectorise; every other unit one
// at a time.
template <Direction D> void AppendMapped(std::string_view text, std::string& out) {
    const std::size_t size = text.size();
    out.reserve(out.size() + size);
    const TwoByteLower* twoByte = D == Direction::Lower ? &TwoByteTable() : nullptr;
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = i;
        while (run < size && static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        if (run > i) {
            const std::size_t at = out.size();
            out.resize(at + (run - i));
            char* to = out.data() + at;
            for (std::size_t k = i; k < run; ++k)
                *to++ = MapAscii<D>(text[k]);
            i = run;
            if (i == size)
                return;
        }
        if (D == Direction::Lower && i + 1 < size) { // a two-byte letter, from the table
            const auto lead = static_cast<unsigned char>(text[i]);
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80) {
                const Unit& unit =
                    twoByte->Of((static_cast<unsigned>(lead & 0x1F) << 6) | (next & 0x3F));
                out.append(unit.bytes, unit.length);
                i += 2;
                continue;
            }
        }
        const Unit unit =
            D == Direction::Lower ? LowerUnit(text.substr(i)) : MapUnit<D>(text.substr(i));
        out.append(unit.bytes, unit.length);
        i += unit.consumed;
    }
}

} // namespace

Unit LowerUnit(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead >= 0xC2 && lead <= 0xDF && text.size() >= 2) {
        const auto next = static_cast<unsigned char>(text[1]);
        if ((next & 0xC0) == 0x80)
            return TwoByteTable().Of((static_cast<unsigned>(lead & 0x1F) << 6) | (next & 0x3F));
    }
    return MapUnit<Direction::Lower>(text);
}

Unit UpperUnit(std::string_view text) {
    return MapUnit<Direction::Upper>(text);
}

std::string Lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendMapped<Direction::Lower>(text, out);
    return out;
}

std::string Upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendMapped<Direction::Upper>(text, out);
    return out;
}

void AppendLower(std::string_view text, std::string& out) {
    AppendMapped<Direction::Lower>(text, out);
}

const std::vector<std::uint32_t>& OthersLoweredTo(std::uint32_t codePoint) {
    // Filled once, from every code point that can have a case (none lies past the first two
    // planes): a few thousand entries.
    static const std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> table = [] {
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> others;
        for (utf8proc_int32_t cp = 0; cp < 0x20000; ++cp) {
            const utf8proc_int32_t lower = utf8proc_tolower(cp);
            if (lower != cp)
                others[static_cast<std::uint32_t>(lower)].push_back(static_cast<std::uint32_t>(cp));
        }
        return others;
    }();
    static const std::vector<std::uint32_t> none;
    const auto it = table.find(codePoint);
    return it == table.end() ? none : it->second;
}

} // namespace CaseFold

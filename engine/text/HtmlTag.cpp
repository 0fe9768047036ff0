// SPDX-License-Identifier: Apache-2.0
#include "engine/text/HtmlTag.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace HtmlTags {

namespace {

// Maps element names to HtmlTag values, and those to trait bits. kTags holds a name and its traits
// per tag, in enum order. On first use each name is packed into two 64-bit words and put into a
// hash table; Find pads a name and calls FindPadded, which hashes it the same way and probes until
// it meets the name or an empty slot. Traits reads kTags directly by the tag's number, without the
// table.
struct Description {
    const char* name;
    std::uint16_t traits;
};

// Shorthands for the rows below. hr, with kBlock, Void and BreaksOutOfForeign, gets 2 + 16 + 64 +
// 8 + 256 = 346. Rows such as body and li spell out Block and Special because kBlock would add
// ClosesP as well.
constexpr std::uint16_t kHidden = Hidden;
constexpr std::uint16_t kBlock = Block | Special | ClosesP;
constexpr std::uint16_t kFormat = Formatting | BreaksOutOfForeign;

// In the order of HtmlTag.
constexpr Description kTags[] = {
    {"", 0},
    {"a", Formatting},
    {"address", kBlock},
    {"annotation-xml", Special | ScopeBoundary},
    {"applet", Special | ScopeBoundary},
    {"area", kHidden | Void | Special},
    {"article", kBlock},
    {"aside", kBlock},
    {"audio", kHidden},
    {"b", kFormat},
    {"base", kHidden | Void | Special},
    {"basefont", kHidden | Void | Special},
    {"bgsound", Void | Special},
    {"big", kFormat},
    {"blockquote", kBlock | BreaksOutOfForeign},
    {"body", Block | Special | BreaksOutOfForeign},
    {"br", Void | Special | BreaksOutOfForeign},
    {"button", Special},
    {"canvas", kHidden},
    {"caption", Block | Special | ScopeBoundary},
    {"center", kBlock | BreaksOutOfForeign},
    {"code", kFormat},
    {"col", Void | Special},
    {"colgroup", Special},
    {"datalist", kHidden},
    {"dd", Block | Special | BreaksOutOfForeign},
    {"desc", Special | ScopeBoundary},
    {"details", kBlock},
    {"dialog", 0},
    {"dir", kBlock},
    {"div", kBlock | BreaksOutOfForeign},
    {"dl", kBlock | BreaksOutOfForeign},
    {"dt", Block | Special | BreaksOutOfForeign},
    {"em", kFormat},
    {"embed", Void | Special | BreaksOutOfForeign},
    {"fieldset", kBlock},
    {"figcaption", kBlock},
    {"figure", kBlock},
    {"font", Formatting},
    {"footer", kBlock},
    {"foreignobject", 0}, // special and a scope boundary only in SVG, where the point says so
    {"form", Block | Special | ClosesP},
    {"frame", Void | Special},
    {"frameset", Block | Special},
    {"h1", kBlock | BreaksOutOfForeign},
    {"h2", kBlock | BreaksOutOfForeign},
    {"h3", kBlock | BreaksOutOfForeign},
    {"h4", kBlock | BreaksOutOfForeign},
    {"h5", kBlock | BreaksOutOfForeign},
    {"h6", kBlock | BreaksOutOfForeign},
    {"head", kHidden | Special | BreaksOutOfForeign},
    {"header", kBlock},
    {"hgroup", kBlock},
    {"hr", kBlock | Void | BreaksOutOfForeign},
    {"html", Block | Special | ScopeBoundary},
    {"i", kFormat},
    {"iframe", kHidden | Special},
    {"image", Void},
    {"img", Void | Special | BreaksOutOfForeign},
    {"input", Void | Special},
    {"keygen", Void | Special},
    {"legend", Block},
    {"li", Block | Special | BreaksOutOfForeign},
    {"link", kHidden | Void | Special},
    {"listing", kBlock | KeepsLineEnds | BreaksOutOfForeign},
    {"main", kBlock},
    {"malignmark", 0},
    {"marquee", Special | ScopeBoundary},
    {"math", 0},
    {"menu", kBlock | BreaksOutOfForeign},
    {"meta", kHidden | Void | Special | BreaksOutOfForeign},
    {"mglyph", 0},
    {"mi", Special | ScopeBoundary},
    {"mn", Special | ScopeBoundary},
    {"mo", Special | ScopeBoundary},
    {"ms", Special | ScopeBoundary},
    {"mtext", Special | ScopeBoundary},
    {"nav", kBlock},
    {"nobr", kFormat},
    {"noembed", kHidden | Special},
    {"noframes", kHidden | Special},
    {"noscript", Special},
    {"object", Special | ScopeBoundary},
    {"ol", kBlock | BreaksOutOfForeign},
    {"optgroup", Block},
    {"option", Block},
    {"p", kBlock | BreaksOutOfForeign},
    {"param", kHidden | Void | Special},
    {"plaintext", kBlock | KeepsLineEnds},
    {"pre", kBlock | KeepsLineEnds | BreaksOutOfForeign},
    {"rb", 0},
    {"rp", kHidden},
    {"rt", 0},
    {"rtc", 0},
    {"ruby", BreaksOutOfForeign},
    {"s", kFormat},
    {"script", kHidden | Special},
    {"search", 0},
    {"section", kBlock},
    {"select", Special},
    {"small", kFormat},
    {"source", Void | Special},
    {"span", BreaksOutOfForeign},
    {"strike", kFormat},
    {"strong", kFormat},
    {"style", kHidden | Special},
    {"sub", BreaksOutOfForeign},
    {"summary", kBlock},
    {"sup", BreaksOutOfForeign},
    {"svg", 0},
    {"table", Block | Special | ScopeBoundary | BreaksOutOfForeign},
    {"tbody", Block | Special},
    {"td", Special | ScopeBoundary},
    {"template", kHidden | Special | ScopeBoundary},
    {"textarea", Block | Special | KeepsLineEnds},
    {"tfoot", Block | Special},
    {"th", Special | ScopeBoundary},
    {"thead", Block | Special},
    {"title", kHidden | Special},
    {"tr", Block | Special},
    {"track", Void | Special},
    {"tt", kFormat},
    {"u", kFormat},
    {"ul", kBlock | BreaksOutOfForeign},
    {"var", BreaksOutOfForeign},
    {"video", kHidden},
    {"wbr", Void | Special},
    {"xmp", kBlock | KeepsLineEnds | Special},
};
// Catches a row added or left out on one side only, not two rows swapped: a new tag goes at the
// same place in the enum and in kTags.
static_assert(sizeof(kTags) / sizeof(kTags[0]) == static_cast<std::size_t>(HtmlTag::Count));

constexpr std::size_t kSlots = 512; // a power of two, over twice the number of names

// A name of up to 16 bytes as two words, zero-padded: compared and hashed without a loop.
struct Packed {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const Packed&) const = default;
};

// `name` may have at most 16 bytes before its end, or the copy would overrun `bytes`; the longest
// in kTags, annotation-xml, has 14. For br the first word holds b, r and six zero bytes, and the
// second is 0.
Packed Pack(const char* name) {
    char bytes[16] = {};
    std::memcpy(bytes, name, std::strlen(name));
    Packed packed;
    std::memcpy(&packed.low, bytes, 8);
    std::memcpy(&packed.high, bytes + 8, 8);
    return packed;
}

std::size_t Hash(const Packed& name) {
    const std::uint64_t h =
        (name.low ^ (name.high * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    // Shifting by 55 leaves the top 9 bits, 0 to 511, just enough for 512 slots. With a larger
    // kSlots the shift has to shrink too, or the upper slots are never a starting point.
    return static_cast<std::size_t>(h >> 55) & (kSlots - 1);
}

// Filled once by the constructor. A slot holds a tag's number and 0 means empty, which is why tag
// 0, Unknown, is never entered. One byte per slot is enough while tag numbers stay below 256.
struct Table {
    std::array<std::uint8_t, kSlots> slots{};
    std::array<Packed, std::size(kTags)> names{};
    Table() {
        for (std::size_t tag = 1; tag < std::size(kTags); ++tag) {
            names[tag] = Pack(kTags[tag].name);
            std::size_t at = Hash(names[tag]);
            // Linear probing: a taken slot sends the name on to the next one, with 511 followed by
            // 0. FindPadded must walk the same way to find it again.
            while (slots[at] != 0)
                at = (at + 1) & (kSlots - 1);
            slots[at] = static_cast<std::uint8_t>(tag);
        }
    }
};

const Table& TheTable() {
    static const Table table;
    return table;
}

} // namespace

// Expects lower case, as exact bytes are compared: BR comes back Unknown. The length check has to
// precede the copy, which has room for 16 bytes only.
HtmlTag Find(std::string_view lowerName) {
    if (lowerName.empty() || lowerName.size() > 16)
        return HtmlTag::Unknown;
    char padded[16] = {};
    std::memcpy(padded, lowerName.data(), lowerName.size());
    return FindPadded(padded);
}

// All 16 bytes take part in the hash and the comparison, so anything but zeros after a listed name
// makes it Unknown.
HtmlTag FindPadded(const char (&padded)[16]) {
    static const Table& table = TheTable();
    Packed name;
    std::memcpy(&name.low, padded, 8);
    std::memcpy(&name.high, padded + 8, 8);
    for (std::size_t at = Hash(name);; at = (at + 1) & (kSlots - 1)) {
        const std::uint8_t tag = table.slots[at];
        // Names are never removed, so an empty slot proves that the name is not further on. The
        // table is under half full, so there is one to meet.
        if (tag == 0)
            return HtmlTag::Unknown;
        if (table.names[tag] == name)
            return static_cast<HtmlTag>(tag);
    }
}

// `tag` must be below HtmlTag::Count, for the index is not checked. Unknown reads row 0 and has no
// traits.
std::uint16_t Traits(HtmlTag tag) {
    return kTags[static_cast<std::size_t>(tag)].traits;
}

} // namespace HtmlTags

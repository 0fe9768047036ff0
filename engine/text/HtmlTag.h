// SPDX-License-Identifier: Apache-2.0
#pragma once
// The element names the text of a page depends on, and what each means for that text and for
// the rules by which elements open and close. Every other name is Unknown. Constant data,
// usable on any thread.

#include <cstdint>
#include <string_view>

enum class HtmlTag : std::uint8_t {
    Unknown,
    A,
    Address,
    AnnotationXml,
    Applet,
    Area,
    Article,
    Aside,
    Audio,
    B,
    Base,
    Basefont,
    Bgsound,
    Big,
    Blockquote,
    Body,
    Br,
    Button,
    Canvas,
    Caption,
    Center,
    Code,
    Col,
    Colgroup,
    Datalist,
    Dd,
    Desc,
    Details,
    Dialog,
    Dir,
    Div,
    Dl,
    Dt,
    Em,
    Embed,
    Fieldset,
    Figcaption,
    Figure,
    Font,
    Footer,
    ForeignObject,
    Form,
    Frame,
    Frameset,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    Head,
    Header,
    Hgroup,
    Hr,
    Html,
    I,
    Iframe,
    Image,
    Img,
    Input,
    Keygen,
    Legend,
    Li,
    Link,
    Listing,
    Main,
    Malignmark,
    Marquee,
    Math,
    Menu,
    Meta,
    Mglyph,
    Mi,
    Mn,
    Mo,
    Ms,
    Mtext,
    Nav,
    Nobr,
    Noembed,
    Noframes,
    Noscript,
    Object,
    Ol,
    Optgroup,
    Option,
    P,
    Param,
    Plaintext,
    Pre,
    Rb,
    Rp,
    Rt,
    Rtc,
    Ruby,
    S,
    Script,
    Search,
    Section,
    Select,
    Small,
    Source,
    Span,
    Strike,
    Strong,
    Style,
    Sub,
    Summary,
    Sup,
    Svg,
    Table,
    Tbody,
    Td,
    Template,
    Textarea,
    Tfoot,
    Th,
    Thead,
    Title,
    Tr,
    Track,
    Tt,
    U,
    Ul,
    Var,
    Video,
    Wbr,
    Xmp,
    Count
};

namespace HtmlTags {

// What a tag is, as bits.
enum Trait : std::uint16_t {
    Hidden = 1 << 0,             // its contents are never shown
    Block = 1 << 1,              // it stands on lines of its own
    KeepsLineEnds = 1 << 2,      // its line ends stay line ends
    Void = 1 << 3,               // it has no contents and no end tag
    Special = 1 << 4,            // the standard's "special" category
    ScopeBoundary = 1 << 5,      // ends the search for an element "in scope"
    ClosesP = 1 << 6,            // its start tag closes an open p first
    Formatting = 1 << 7,         // a formatting element (its end tag may leave blocks open)
    BreaksOutOfForeign = 1 << 8, // its start tag ends svg or math content
};

// The tag of an element name in lower case.
HtmlTag Find(std::string_view lowerName);
// The same for a name of at most 16 bytes padded with zero bytes to 16.
HtmlTag FindPadded(const char (&padded)[16]);
std::uint16_t Traits(HtmlTag tag);
inline bool Has(HtmlTag tag, Trait trait) {
    return (Traits(tag) & trait) != 0;
}

} // namespace HtmlTags

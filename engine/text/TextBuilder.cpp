// SPDX-License-Identifier: Apache-2.0
#include "engine/text/TextBuilder.h"

#include "engine/text/TextLines.h"

#include <algorithm>

using TextState = HtmlTokenizer::TextState;
namespace Tags = HtmlTags;

namespace {

// Relies on H1 to H6 standing next to each other, in that order, in HtmlTag.
bool IsHeading(HtmlTag tag) {
    return tag >= HtmlTag::H1 && tag <= HtmlTag::H6;
}

// Names that are special only as svg or math elements; in HTML content they are ordinary ones.
bool IsForeignName(HtmlTag tag) {
    switch (tag) {
    case HtmlTag::ForeignObject:
    case HtmlTag::Desc:
    case HtmlTag::Mi:
    case HtmlTag::Mo:
    case HtmlTag::Mn:
    case HtmlTag::Ms:
    case HtmlTag::Mtext:
    case HtmlTag::AnnotationXml:
        return true;
    default:
        return false;
    }
}

// The three left out do not shield an open list item: in <li><div><li> the second li still ends
// the first.
bool IsStrongSpecial(HtmlTag tag) {
    return Tags::Has(tag, Tags::Special) && tag != HtmlTag::Address && tag != HtmlTag::Div &&
           tag != HtmlTag::P;
}

// Tags whose start tag inside a table (outside its cells) follows the table's rules.
bool IsTablePart(HtmlTag tag) {
    switch (tag) {
    case HtmlTag::Caption:
    case HtmlTag::Col:
    case HtmlTag::Colgroup:
    case HtmlTag::Tbody:
    case HtmlTag::Thead:
    case HtmlTag::Tfoot:
    case HtmlTag::Tr:
    case HtmlTag::Td:
    case HtmlTag::Th:
        return true;
    default:
        return false;
    }
}

} // namespace

// Positions are indexes into m_stack, and -1 means none is open. Since -1 is below every index,
// the scope tests can compare positions directly without a case for "none".
TextBuilder::TextBuilder(TextLines& lines) : m_lines(lines) {
    m_topOf.fill(-1);
}

// A known tag has a slot of its own. Unknown names share kUnknownBuckets slots by the low bits of
// their hash, so the mask needs that count to be a power of two.
std::uint16_t TextBuilder::Key(HtmlTag tag, std::uint64_t hash) {
    if (tag != HtmlTag::Unknown)
        return static_cast<std::uint16_t>(tag);
    return static_cast<std::uint16_t>(static_cast<std::size_t>(HtmlTag::Count) +
                                      (hash & (kUnknownBuckets - 1)));
}

// Walks the chain of one slot downwards; positions only fall along it, so the walk can stop at
// `floor`. Unknown names must also compare the stored 32 bits of the hash: 0x101 and 0x201 share
// bucket 1 but are different names.
std::int32_t TextBuilder::Find(HtmlTag tag, std::uint64_t hash, std::int32_t floor,
                               bool htmlOnly) const {
    const auto wanted = static_cast<std::uint32_t>(hash);
    for (std::int32_t at = m_topOf[Key(tag, hash)]; at >= floor && at >= 0;
         at = m_stack[static_cast<std::size_t>(at)].prevSame) {
        const Open& open = m_stack[static_cast<std::size_t>(at)];
        if ((tag != HtmlTag::Unknown || open.hash == wanted) &&
            !(htmlOnly && (open.flags & Foreign)))
            return at;
    }
    return -1;
}

// The chain is walked only when the topmost element of that name is foreign, such as an svg title;
// otherwise the slot answers at once.
std::int32_t TextBuilder::HtmlTopOf(HtmlTag tag) const {
    const std::int32_t top = TopOf(tag);
    if (top < 0 || !(m_stack[static_cast<std::size_t>(top)].flags & Foreign))
        return top;
    return Find(tag, 0, 0, true);
}

bool TextBuilder::InForeignContent() const {
    return !m_stack.empty() && (m_stack.back().flags & Foreign);
}

// A template opened above the table shuts it off from the table rules. With neither open the test
// is -1 > -1, which is false, so the result is still -1.
std::int32_t TextBuilder::TableContext() const {
    const std::int32_t table = TopOf(HtmlTag::Table);
    return table > TopOf(HtmlTag::Template) ? table : -1;
}

bool TextBuilder::InSelect() const {
    const std::int32_t select = TopOf(HtmlTag::Select);
    return select >= 0 && select > TopOf(HtmlTag::Template);
}

// Break, Space and Characters are the gate to m_lines: inside a hidden element none of them leaves
// a trace, so hidden blocks do not split the visible line around them.
void TextBuilder::Break() {
    if (m_hiddenDepth == 0)
        m_lines.Break();
}

void TextBuilder::Space() {
    if (m_hiddenDepth == 0)
        m_lines.Space();
}

void TextBuilder::Characters(std::string_view text) {
    if (m_hiddenDepth == 0)
        m_lines.Text(text, m_preDepth > 0);
}

// Each entry saves the tops as they were before it, which lets Pop restore them without a search.
// The break comes before the hidden count rises, and a block that is itself hidden makes none.
void TextBuilder::Push(HtmlTag tag, std::uint64_t hash, std::uint8_t flags) {
    // OnStartTag turns tags away at this depth, so this is met only when an implied tbody or tr,
    // pushed for the same tag, has just taken the last place.
    if (m_stack.size() >= kMaxDepth) {
        ++m_uncounted;
        return;
    }
    if ((flags & Block) && !(flags & Hidden))
        Break();
    const auto at = static_cast<std::int32_t>(m_stack.size());
    const std::uint16_t key = Key(tag, hash);
    Open open{tag,          flags,        key,         static_cast<std::uint32_t>(hash),
              m_topOf[key], m_topSpecial, m_topStrong, m_topBoundary,
              m_topHtml};
    m_topOf[key] = at;
    const bool foreign = (flags & Foreign) != 0;
    // Foreign elements count as special or as boundaries only where they are integration points.
    const bool point = (flags & (HtmlPoint | TextPoint)) != 0;
    const bool html = !foreign && !IsForeignName(tag);
    const bool foreignPoint = foreign && (point || tag == HtmlTag::AnnotationXml);
    // A foreign element that is no integration point must not count here: an svg `g` would
    // otherwise stop end tags from reaching the HTML elements below it.
    if (html ? Tags::Has(tag, Tags::Special) : foreignPoint) {
        m_topSpecial = at;
        if (!html || IsStrongSpecial(tag))
            m_topStrong = at;
    }
    if (html ? Tags::Has(tag, Tags::ScopeBoundary) : foreignPoint)
        m_topBoundary = at;
    // Everything above m_topHtml is foreign; OnEndTag uses this to search only that run.
    if (!foreign)
        m_topHtml = at;
    if (flags & Hidden)
        ++m_hiddenDepth;
    if (flags & Pre)
        ++m_preDepth;
    m_stack.push_back(open);
}

// A self-closing mark has no effect here, unlike in PushForeign: an HTML element stays open until
// a rule or its end tag closes it.
void TextBuilder::PushHtml(const HtmlTokenizer::StartTag& start) {
    std::uint8_t flags = 0;
    if (Tags::Has(start.tag, Tags::Hidden) || start.hidden)
        flags |= Hidden;
    if (Tags::Has(start.tag, Tags::Block))
        flags |= Block;
    if (Tags::Has(start.tag, Tags::KeepsLineEnds))
        flags |= Pre;
    Push(start.tag, start.nameHash, flags);
}

// The same name can be an integration point in one language and not in the other: `title` is one
// in svg, `mi` in math. AnnotationXml gets neither point flag, yet Push still counts it as special
// and as a boundary.
void TextBuilder::PushForeign(const HtmlTokenizer::StartTag& start, bool svg) {
    std::uint8_t flags = Foreign;
    if (svg)
        flags |= Svg;
    const HtmlTag tag = start.tag;
    if (svg && (tag == HtmlTag::ForeignObject || tag == HtmlTag::Desc || tag == HtmlTag::Title))
        flags |= HtmlPoint;
    if (!svg && (tag == HtmlTag::Mi || tag == HtmlTag::Mo || tag == HtmlTag::Mn ||
                 tag == HtmlTag::Ms || tag == HtmlTag::Mtext))
        flags |= TextPoint;
    if (Tags::Has(tag, Tags::Hidden) || start.hidden)
        flags |= Hidden;
    if (Tags::Has(tag, Tags::Block))
        flags |= Block;
    if (Tags::Has(tag, Tags::KeepsLineEnds))
        flags |= Pre;
    if (start.selfClosing) {
        // An element without contents: only its place as a block shows.
        if ((flags & Block) && !(flags & Hidden))
            Break();
        return;
    }
    Push(tag, start.nameHash, flags);
}

// Undoes Push in strict reverse order, so the saved tops are right again whatever was opened in
// between. A block ends its line here too; the Break is still dropped if an element further down
// is hidden.
void TextBuilder::Pop() {
    const Open open = m_stack.back();
    m_stack.pop_back();
    m_topSpecial = open.prevSpecial;
    m_topStrong = open.prevStrong;
    m_topBoundary = open.prevBoundary;
    m_topHtml = open.prevHtml;
    if (open.flags & Closed)
        return; // its name and counts were given back when it closed
    m_topOf[open.key] = open.prevSame;
    if (open.flags & Pre)
        --m_preDepth;
    if (open.flags & Hidden)
        --m_hiddenDepth;
    else if (open.flags & Block)
        Break();
}

// Callers may pass a lookup's result unchecked: -1 pops nothing, and so does a position just above
// the top, as `table + 1` is when the table is the last element.
void TextBuilder::PopTo(std::int32_t at) {
    if (at < 0)
        return;
    while (Top() >= at)
        Pop();
}

void TextBuilder::CloseOutOfOrder(std::int32_t at) {
    Open& open = m_stack[static_cast<std::size_t>(at)];
    // Only formatting elements close so; they are neither special nor boundaries, and the
    // element is the topmost of its name, so only its own chain and counts change.
    m_topOf[open.key] = open.prevSame;
    if (open.flags & Pre)
        --m_preDepth;
    if (open.flags & Hidden)
        --m_hiddenDepth;
    // The entry keeps its place because the positions saved above it are indexes. Replacing the
    // flags keeps Pop from lowering the counts or restoring the chain a second time.
    open.flags = Closed;
}

// A p beyond a boundary or a button stays open: in <p><button><p> the button is at 1 and the first
// p at 0, so the new p opens inside the button.
void TextBuilder::CloseP() {
    const std::int32_t p = TopOf(HtmlTag::P);
    if (InButtonScope(p))
        PopTo(p);
}

// In <b><i></b> no special element lies above b, so both are popped. In <b><div></b> the div at 1
// is special and b is at 0, so only b closes and the text that follows stays in the div.
void TextBuilder::EndFormatting(HtmlTag tag) {
    const std::int32_t at = TopOf(tag);
    if (!InScope(at))
        return;
    if (m_topSpecial < at)
        PopTo(at);
    else // blocks opened inside it stay open: only the element itself ends
        CloseOutOfOrder(at);
}

// The search stops at the topmost special element: in <span><div></span> the div at 1 hides the
// span at 0, and the tag is ignored. The floor itself is included, so a textarea can be ended by
// its own tag.
void TextBuilder::AnyOtherEndTag(HtmlTag tag, std::uint64_t hash) {
    const std::int32_t at = Find(tag, hash, std::max<std::int32_t>(m_topSpecial, 0), true);
    if (at >= 0 && m_topSpecial <= at)
        PopTo(at);
}

// Pops down to the row's section and keeps that section open. With table 0, tbody 1, tr 2 and td
// 3, a new row pops from 2. A section at or below `table` belongs to an outer table and does not
// count, so a tbody is pushed.
void TextBuilder::StartRow(std::int32_t table) {
    const std::int32_t section =
        std::max({TopOf(HtmlTag::Tbody), TopOf(HtmlTag::Thead), TopOf(HtmlTag::Tfoot)});
    if (section > table) {
        PopTo(section + 1);
    } else {
        PopTo(table + 1);
        Push(HtmlTag::Tbody, 0, Block); // the body a row without one is put in
    }
}

// With `handled` set the tag is finished and the returned state holds. Otherwise OnStartTag goes
// on to its table and general rules, and the state returned here is not used.
HtmlTokenizer::TextState TextBuilder::StartInSelect(const HtmlTokenizer::StartTag& start,
                                                    bool& handled) {
    handled = true;
    const std::int32_t select = TopOf(HtmlTag::Select);
    switch (start.tag) {
    case HtmlTag::Option:
        if (!m_stack.empty() && m_stack.back().tag == HtmlTag::Option)
            Pop();
        PushHtml(start);
        return TextState::Data;
    case HtmlTag::Optgroup:
    case HtmlTag::Hr:
        if (!m_stack.empty() && m_stack.back().tag == HtmlTag::Option)
            Pop();
        if (!m_stack.empty() && m_stack.back().tag == HtmlTag::Optgroup)
            Pop();
        if (start.tag == HtmlTag::Hr)
            Break();
        else
            PushHtml(start);
        return TextState::Data;
    case HtmlTag::Select:
        // A select inside a select only ends the open one; no new one is pushed.
        PopTo(select);
        return TextState::Data;
    case HtmlTag::Input:
    case HtmlTag::Keygen:
    case HtmlTag::Textarea:
        PopTo(select);
        handled = false; // and read again outside the select
        return TextState::Data;
    case HtmlTag::Script:
    case HtmlTag::Style:
    case HtmlTag::Template:
    case HtmlTag::Svg:
    case HtmlTag::Math:
        handled = false;
        return TextState::Data;
    default:
        return TextState::Data; // ignored inside a select
    }
}

// True means the tag was dealt with or is ignored inside a select; false leaves it to the general
// rules of OnEndTag. Call it only while InSelect holds: that is what makes m_stack.back() valid.
bool TextBuilder::EndInSelect(HtmlTag tag) {
    switch (tag) {
    case HtmlTag::Option:
        if (m_stack.back().tag == HtmlTag::Option)
            Pop();
        return true;
    case HtmlTag::Optgroup:
        // An open option is popped only when its optgroup lies directly beneath, so that the
        // optgroup becomes the top and can end next.
        if (m_stack.back().tag == HtmlTag::Option && m_stack.size() >= 2 &&
            m_stack[m_stack.size() - 2].tag == HtmlTag::Optgroup)
            Pop();
        if (m_stack.back().tag == HtmlTag::Optgroup)
            Pop();
        return true;
    case HtmlTag::Select:
        PopTo(TopOf(HtmlTag::Select));
        return true;
    case HtmlTag::Template:
    case HtmlTag::Script:
    case HtmlTag::Style:
        return false;
    default:
        return true;
    }
}

// The rules are tried in a fixed order: depth limit, foreign content, select, table, then the
// general ones. Each either finishes the tag or pops what it ends and lets the later ones see the
// new stack. The result tells the tokenizer how to read the text that follows.
HtmlTokenizer::TextState TextBuilder::OnStartTag(const HtmlTokenizer::StartTag& token) {
    const HtmlTokenizer::StartTag& start = token;
    const HtmlTag tag = start.tag;
    // Once an element is only counted, the stack stays frozen until as many end tags have come,
    // whatever their names. Void and self-closing tags are left out of the count because no end
    // tag would take them off again.
    if (m_uncounted > 0 || m_stack.size() >= kMaxDepth) {
        if (!start.selfClosing && !Tags::Has(tag, Tags::Void))
            ++m_uncounted;
        return TextState::Data;
    }
    if (InForeignContent()) {
        const std::uint8_t top = m_stack.back().flags;
        const bool html = (top & HtmlPoint) || ((top & TextPoint) && tag != HtmlTag::Mglyph &&
                                                tag != HtmlTag::Malignmark);
        if (!html) {
            if (!Tags::Has(tag, Tags::BreaksOutOfForeign) &&
                !(tag == HtmlTag::Font && start.fontAttributes)) {
                PushForeign(start, (top & Svg) != 0);
                return TextState::Data;
            }
            // In <svg><g><div> both g and svg are popped, and the div then goes through the HTML
            // rules below. An integration point stops the loop, as its children are HTML already.
            while (!m_stack.empty() && (m_stack.back().flags & Foreign) &&
                   !(m_stack.back().flags & (HtmlPoint | TextPoint)))
                Pop();
        }
    }
    if (tag == HtmlTag::Image) // an image in HTML content is an img
        return TextState::Data;
    if (InSelect()) {
        bool handled = false;
        const TextState state = StartInSelect(start, handled);
        if (handled)
            return state;
    }
    // Looked up only now because the select rules may have popped elements.
    const std::int32_t table = TableContext();
    if (table >= 0 && (IsTablePart(tag) || tag == HtmlTag::Table)) {
        // A cell or caption above the table belongs to that table, so a new table nests in it.
        // With table 0, tbody 1, tr 2 and td 3, the inner table goes to 4; its first tr then finds
        // the outer tbody at 1, below 4, and gets a tbody of its own.
        const std::int32_t cell =
            std::max({TopOf(HtmlTag::Td), TopOf(HtmlTag::Th), TopOf(HtmlTag::Caption)});
        if (tag == HtmlTag::Table && cell > table) {
            PushHtml(start); // a table inside a cell
            return TextState::Data;
        }
        switch (tag) {
        case HtmlTag::Table:
            PopTo(table); // a table where a row was expected ends the one open
            PushHtml(start);
            return TextState::Data;
        case HtmlTag::Caption:
        case HtmlTag::Colgroup:
        case HtmlTag::Tbody:
        case HtmlTag::Thead:
        case HtmlTag::Tfoot:
            PopTo(table + 1);
            PushHtml(start);
            return TextState::Data;
        case HtmlTag::Col:
            // A col ends what is open in the table but is not pushed, since it has no contents.
            PopTo(table + 1);
            return TextState::Data;
        case HtmlTag::Tr:
            StartRow(table);
            PushHtml(start);
            return TextState::Data;
        default: { // td, th
            const std::int32_t row = TopOf(HtmlTag::Tr);
            // A row at or below the table's position is an outer table's row. When the row is this
            // table's, only what is inside it ends, such as the cell before.
            if (row > table) {
                PopTo(row + 1);
            } else {
                StartRow(table);
                Push(HtmlTag::Tr, 0, Block); // the row a cell without one is put in
            }
            // Must follow the pops and the implied row: a Break in TextLines forgets a pending
            // space, and two cells would then run together.
            Space(); // cells of a row share its line
            PushHtml(start);
            return TextState::Data;
        }
        }
    }
    switch (tag) {
    case HtmlTag::Html:
    case HtmlTag::Body:
    case HtmlTag::Head:
    case HtmlTag::Frameset:
    case HtmlTag::Frame:
    case HtmlTag::Caption:
    case HtmlTag::Col:
    case HtmlTag::Colgroup:
    case HtmlTag::Tbody:
    case HtmlTag::Thead:
    case HtmlTag::Tfoot:
    case HtmlTag::Tr:
    case HtmlTag::Td:
    case HtmlTag::Th:
        return TextState::Data; // outside a table these open nothing
    case HtmlTag::Title:
        PushHtml(start);
        return TextState::Rcdata;
    case HtmlTag::Textarea:
        PushHtml(start);
        return TextState::Rcdata;
    case HtmlTag::Style:
    case HtmlTag::Noframes:
    case HtmlTag::Noembed:
    case HtmlTag::Iframe:
        PushHtml(start);
        return TextState::Rawtext;
    case HtmlTag::Xmp:
        CloseP();
        PushHtml(start);
        return TextState::Rawtext;
    case HtmlTag::Script:
        PushHtml(start);
        return TextState::ScriptData;
    case HtmlTag::Plaintext:
        CloseP();
        PushHtml(start);
        return TextState::Plaintext;
    case HtmlTag::Li:
    case HtmlTag::Dd:
    case HtmlTag::Dt: {
        // The item open in the same list ends, unless a block other than address, div or p
        // lies between.
        const std::int32_t item = tag == HtmlTag::Li
                                      ? TopOf(HtmlTag::Li)
                                      : std::max(TopOf(HtmlTag::Dd), TopOf(HtmlTag::Dt));
        // An item may itself be the topmost strong element, hence `<=`. In <ul><li><ul><li> the
        // inner ul at 2 is above the first li at 1, so that li stays open and the new one nests.
        if (item >= 0 && m_topStrong <= item)
            PopTo(item);
        CloseP();
        PushHtml(start);
        return TextState::Data;
    }
    case HtmlTag::H1:
    case HtmlTag::H2:
    case HtmlTag::H3:
    case HtmlTag::H4:
    case HtmlTag::H5:
    case HtmlTag::H6:
        CloseP();
        // Only a heading that is the top element is ended; one with another element still open
        // inside it stays, and the new heading nests there.
        if (!m_stack.empty() && IsHeading(m_stack.back().tag))
            Pop();
        PushHtml(start);
        return TextState::Data;
    case HtmlTag::Button:
        if (InScope(TopOf(HtmlTag::Button)))
            PopTo(TopOf(HtmlTag::Button));
        PushHtml(start);
        return TextState::Data;
    case HtmlTag::Form:
        if (TopOf(HtmlTag::Form) >= 0)
            return TextState::Data; // forms do not nest
        CloseP();
        PushHtml(start);
        return TextState::Data;
    case HtmlTag::Hr:
        CloseP();
        Break();
        return TextState::Data;
    case HtmlTag::Br:
        Break();
        return TextState::Data;
    case HtmlTag::Option:
    case HtmlTag::Optgroup:
        if (!m_stack.empty() && m_stack.back().tag == HtmlTag::Option)
            Pop();
        PushHtml(start);
        return TextState::Data;
    case HtmlTag::A:
    case HtmlTag::Nobr:
        EndFormatting(tag); // one does not nest in another
        PushHtml(start);
        return TextState::Data;
    case HtmlTag::Svg:
    case HtmlTag::Math:
        // From here on InForeignContent holds and tags take the foreign branch above, unless the
        // tag was self-closing and nothing was pushed.
        PushForeign(start, tag == HtmlTag::Svg);
        return TextState::Data;
    default:
        break;
    }
    // Void elements are not pushed: with no end tag to come, they would stay open around the text
    // after them.
    if (Tags::Has(tag, Tags::Void))
        return TextState::Data;
    if (Tags::Has(tag, Tags::ClosesP))
        CloseP();
    PushHtml(start);
    return TextState::Data;
}

// Mirrors the order of OnStartTag: counted elements first, then foreign content, select, table
// parts and the general rules. An end tag that matches nothing in scope is mostly ignored; br and
// a stray p still break the line.
void TextBuilder::OnEndTag(HtmlTag tag, std::uint64_t hash) {
    if (m_uncounted > 0) {
        --m_uncounted;
        return;
    }
    if (InForeignContent()) {
        // In <div><svg><g></svg> the svg at 1 is found and popped with g. A </div> there is not
        // found above m_topHtml and falls through to the HTML rules, which close the div and all
        // inside it.
        const std::int32_t at = Find(tag, hash, m_topHtml + 1, false);
        if (at > m_topHtml) {
            PopTo(at);
            return;
        }
    }
    if (InSelect() && EndInSelect(tag))
        return;
    const std::int32_t table = TableContext();
    if (IsTablePart(tag)) {
        // The element must be above the innermost table: a stray </tr> in an inner table without
        // rows must not end the outer table's row.
        if (table >= 0 && TopOf(tag) > table)
            PopTo(TopOf(tag));
        return;
    }
    switch (tag) {
    case HtmlTag::Html:
    case HtmlTag::Body:
    case HtmlTag::Head:
        return;
    case HtmlTag::Br:
        Break();
        return;
    case HtmlTag::P:
        if (InButtonScope(TopOf(HtmlTag::P)))
            PopTo(TopOf(HtmlTag::P));
        else
            Break(); // an empty paragraph
        return;
    case HtmlTag::Li:
        // A list opened inside the item shields it: </li> directly in a nested ul does not close
        // the outer li.
        if (InListScope(TopOf(HtmlTag::Li)))
            PopTo(TopOf(HtmlTag::Li));
        return;
    case HtmlTag::H1:
    case HtmlTag::H2:
    case HtmlTag::H3:
    case HtmlTag::H4:
    case HtmlTag::H5:
    case HtmlTag::H6: {
        // Any heading's end tag closes the topmost open heading, whatever its level: </h2> ends an
        // h1.
        const std::int32_t heading =
            std::max({TopOf(HtmlTag::H1), TopOf(HtmlTag::H2), TopOf(HtmlTag::H3),
                      TopOf(HtmlTag::H4), TopOf(HtmlTag::H5), TopOf(HtmlTag::H6)});
        if (InScope(heading))
            PopTo(heading);
        return;
    }
    case HtmlTag::Table:
        if (table >= 0)
            PopTo(table);
        return;
    case HtmlTag::Template:
        PopTo(TopOf(HtmlTag::Template));
        return;
    default:
        break;
    }
    if (Tags::Has(tag, Tags::Formatting)) {
        EndFormatting(tag);
        return;
    }
    // These names look past special elements, up to a scope boundary. The ones excluded go to
    // AnyOtherEndTag, where any special element opened inside stops the search. HtmlTopOf skips
    // foreign elements of the same name.
    if (tag != HtmlTag::Unknown && !IsForeignName(tag) && Tags::Has(tag, Tags::Special) &&
        !Tags::Has(tag, Tags::Hidden) && tag != HtmlTag::Textarea && tag != HtmlTag::Xmp &&
        tag != HtmlTag::Plaintext && tag != HtmlTag::Select && tag != HtmlTag::Noscript) {
        // Blocks and the like: closed with everything inside when in scope.
        if (InScope(HtmlTopOf(tag)))
            PopTo(HtmlTopOf(tag));
        return;
    }
    AnyOtherEndTag(tag, hash);
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Makes the text lines of a page from its tokens without building a tree: a compact stack of
// the open elements follows the standard's rules for the elements that matter to the text
// (which end tag closes what, the elements a start tag closes first, tables, lists, select,
// foreign content), and the text goes to TextLines as the page is read: nothing inside hidden
// elements, one line per block, cells of a row on its line, line ends kept in preformatted
// text. Every lookup in the stack goes through chains kept per element and per kind of
// boundary, so the work per tag is constant however deep the page nests. The stack holds at
// most kMaxDepth elements; deeper ones are only counted. Owned by one reader, on its thread.

#include "engine/text/HtmlTag.h"
#include "engine/text/HtmlTokenizer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TextLines;

class TextBuilder : public HtmlTokenizer::Sink {
public:
    static constexpr std::size_t kMaxDepth = std::size_t{1} << 19;

    explicit TextBuilder(TextLines& lines);

    void Characters(std::string_view text) override;
    HtmlTokenizer::TextState OnStartTag(const HtmlTokenizer::StartTag& tag) override;
    void OnEndTag(HtmlTag tag, std::uint64_t nameHash) override;
    bool InForeignContent() const override;

private:
    enum Flag : std::uint8_t {
        Hidden = 1 << 0,
        Pre = 1 << 1,
        Block = 1 << 2,
        Foreign = 1 << 3,
        Svg = 1 << 4,
        HtmlPoint = 1 << 5, // svg content whose children are HTML
        TextPoint = 1 << 6, // math content whose text and children are HTML
        Closed = 1 << 7,    // closed out of order: no longer counts as open
    };
    struct Open {
        HtmlTag tag;
        std::uint8_t flags;
        std::uint16_t key;
        std::uint32_t hash;
        std::int32_t prevSame;
        std::int32_t prevSpecial;
        std::int32_t prevStrong;
        std::int32_t prevBoundary;
        std::int32_t prevHtml;
    };
    static constexpr std::size_t kUnknownBuckets = 256;
    static constexpr std::size_t kKeys = static_cast<std::size_t>(HtmlTag::Count) + kUnknownBuckets;

    static std::uint16_t Key(HtmlTag tag, std::uint64_t hash);
    std::int32_t Top() const { return static_cast<std::int32_t>(m_stack.size()) - 1; }
    std::int32_t TopOf(HtmlTag tag) const { return m_topOf[static_cast<std::size_t>(tag)]; }
    // The topmost open element of that name at `floor` or above (an HTML one only when asked),
    // or -1.
    std::int32_t Find(HtmlTag tag, std::uint64_t hash, std::int32_t floor, bool htmlOnly) const;
    // The topmost open HTML element of a known name, or -1.
    std::int32_t HtmlTopOf(HtmlTag tag) const;
    bool InScope(std::int32_t at) const { return at >= 0 && at >= m_topBoundary; }
    bool InButtonScope(std::int32_t at) const {
        return InScope(at) && at >= TopOf(HtmlTag::Button);
    }
    bool InListScope(std::int32_t at) const {
        return InScope(at) && at >= TopOf(HtmlTag::Ol) && at >= TopOf(HtmlTag::Ul);
    }
    std::int32_t TableContext() const; // the open table the table rules apply to, or -1
    bool InSelect() const;

    void Push(HtmlTag tag, std::uint64_t hash, std::uint8_t flags);
    void PushHtml(const HtmlTokenizer::StartTag& start);
    void PushForeign(const HtmlTokenizer::StartTag& start, bool svg);
    void Pop();
    void PopTo(std::int32_t at); // pops the element at `at` and everything above it
    void CloseOutOfOrder(std::int32_t at);
    void CloseP();
    void EndFormatting(HtmlTag tag);
    void AnyOtherEndTag(HtmlTag tag, std::uint64_t hash);
    void StartRow(std::int32_t table);
    HtmlTokenizer::TextState StartInSelect(const HtmlTokenizer::StartTag& start, bool& handled);
    bool EndInSelect(HtmlTag tag);
    void Break();
    void Space();

    TextLines& m_lines;
    std::vector<Open> m_stack;
    std::array<std::int32_t, kKeys> m_topOf;
    std::int32_t m_topSpecial = -1;
    std::int32_t m_topStrong = -1; // special but for address, div and p
    std::int32_t m_topBoundary = -1;
    std::int32_t m_topHtml = -1;
    std::size_t m_hiddenDepth = 0;
    std::size_t m_preDepth = 0;
    std::size_t m_uncounted = 0; // elements open past kMaxDepth
};

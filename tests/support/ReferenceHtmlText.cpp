// SPDX-License-Identifier: Apache-2.0
#include "tests/support/ReferenceHtmlText.h"

#include "engine/text/LineStore.h"

#include <gumbo.h>

#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ReferenceHtmlText {

enum class Result { Done, TooLarge, TooSlow, Stopped };

namespace {

using Clock = std::chrono::steady_clock;

// Everything the parser allocates comes from here and goes away at once with the arena, so
// the parse can be abandoned at any point: gumbo keeps no state outside what it allocates and
// its own stack. Blocks are never handed back one by one (gumbo's growth of a buffer costs
// its old size once more; bounded by the limit like the rest).
class Arena {
public:
    explicit Arena(std::size_t limit) : m_limit(limit) {}
    ~Arena() {
        for (void* chunk : m_chunks)
            std::free(chunk);
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // nullptr once the limit is reached (or memory ran out).
    void* Allocate(std::size_t size) {
        size = (size + kAlign - 1) & ~(kAlign - 1);
        if (size > m_left) {
            const std::size_t chunk = size > kChunkBytes ? size : kChunkBytes;
            if (m_used + chunk > m_limit || m_chunks.size() == m_chunks.capacity())
                return nullptr;
            void* block = std::malloc(chunk);
            if (!block)
                return nullptr;
            m_chunks.push_back(block); // never grows: capacity reserved below
            m_next = static_cast<char*>(block);
            m_left = chunk;
            m_used += chunk;
        }
        void* at = m_next;
        m_next += size;
        m_left -= size;
        return at;
    }

    // Room for the chunk list is taken before parsing, so that Allocate never allocates
    // through the C++ library inside gumbo's frames.
    void Reserve() { m_chunks.reserve(m_limit / kChunkBytes + 64); }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;

    std::size_t m_limit;
    std::size_t m_used = 0;
    std::vector<void*> m_chunks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

struct ParseState {
    std::jmp_buf escape;
    Arena* arena = nullptr;
    Clock::time_point deadline;
    const std::function<bool()>* stop = nullptr;
    unsigned calls = 0;
    Result why = Result::Done;
};

bool Interrupted(ParseState& state) {
    if (state.stop && *state.stop && (*state.stop)()) {
        state.why = Result::Stopped;
        return true;
    }
    if (Clock::now() > state.deadline) {
        state.why = Result::TooSlow;
        return true;
    }
    return false;
}

// gumbo's allocator. To end a parse it jumps back to ParseGuarded: only gumbo's C frames lie
// in between, and nothing here holds anything that would need destroying.
void* Allocate(void* user, std::size_t size) {
    auto* state = static_cast<ParseState*>(user);
    if ((++state->calls & 0xff) == 0 && Interrupted(*state))
        std::longjmp(state->escape, 1);
    void* block = state->arena->Allocate(size);
    if (!block) {
        state->why = Result::TooLarge;
        std::longjmp(state->escape, 1);
    }
    return block;
}

void Deallocate(void*, void*) {}

GumboOutput* ParseGuarded(ParseState& state, const GumboOptions& options, const char* html,
                          std::size_t size) {
    if (setjmp(state.escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, html, size);
}

// Elements whose contents a browser never shows.
bool IsHidden(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_CANVAS:
        return true;
    default:
        return false;
    }
}

// Elements that stand on lines of their own.
bool IsBlock(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_XMP:
        return true;
    default:
        return false;
    }
}

// Elements whose line ends stay line ends.
bool KeepsLineEnds(GumboTag tag) {
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
           tag == GUMBO_TAG_PLAINTEXT || tag == GUMBO_TAG_TEXTAREA;
}

// Gathers text into lines: white space runs become one space, lines are trimmed, empty lines
// are never added. Runs of visible text go straight into the store's open line, so that even a
// page that is one huge paragraph costs no copy of its own.
class LineMaker {
public:
    explicit LineMaker(LineStore& lines) : m_lines(lines) {}

    void Text(std::string_view text, bool keepLineEnds) {
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t end = i;
            while (end < text.size() && SpaceBytes(text, end) == 0)
                ++end;
            if (end > i) {
                Visible(text.substr(i, end - i));
                i = end;
                continue;
            }
            if (text[i] == '\n' && keepLineEnds)
                Break();
            else
                m_bSpace = true;
            i += SpaceBytes(text, i);
        }
    }
    void Space() { m_bSpace = true; }
    void Break() {
        if (m_bText)
            m_lines.EndLine();
        m_bText = false;
        m_bSpace = false;
    }

private:
    // The length of the white space at `at` (a no-break space reads as a space), or 0.
    static std::size_t SpaceBytes(std::string_view text, std::size_t at) {
        switch (text[at]) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\f':
            return 1;
        case '\xc2':
            return at + 1 < text.size() && text[at + 1] == '\xa0' ? 2 : 0;
        default:
            return 0;
        }
    }

    void Visible(std::string_view run) {
        if (m_bSpace && m_bText)
            m_lines.Append(" ");
        m_bSpace = false;
        m_lines.Append(run);
        m_bText = true;
    }

    LineStore& m_lines;
    bool m_bText = false; // the open line has text
    bool m_bSpace = false;
};

bool HasHiddenAttribute(const GumboElement& element) {
    return gumbo_get_attribute(&element.attributes, "hidden") != nullptr;
}

// Walks the tree in document order without recursion (pages can nest very deeply).
Result Walk(const GumboNode* root, LineStore& out, ParseState& state) {
    struct Frame {
        const GumboNode* node;
        unsigned next; // the next child to visit
        bool keepLineEnds;
    };
    LineMaker maker(out);
    std::vector<Frame> stack;
    stack.push_back({root, 0, false});
    unsigned steps = 0;
    while (!stack.empty()) {
        if ((++steps & 0xfff) == 0 && Interrupted(state))
            return state.why;
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT)
            children = &node->v.document.children;
        else if (node->type == GUMBO_NODE_ELEMENT)
            children = &node->v.element.children;
        if (!children || frame.next >= children->length) {
            if (node->type == GUMBO_NODE_ELEMENT && IsBlock(node->v.element.tag))
                maker.Break();
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
        const bool keep = frame.keepLineEnds;
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            maker.Text(child->v.text.text, keep);
            break;
        case GUMBO_NODE_ELEMENT: {
            const GumboElement& element = child->v.element;
            if (IsHidden(element.tag) || HasHiddenAttribute(element))
                break;
            if (element.tag == GUMBO_TAG_BR) {
                maker.Break();
                break;
            }
            if (IsBlock(element.tag))
                maker.Break();
            else if (element.tag == GUMBO_TAG_TD || element.tag == GUMBO_TAG_TH)
                maker.Space(); // cells of a row share its line
            stack.push_back({child, 0, keep || KeepsLineEnds(element.tag)});
            break;
        }
        default: // comments, templates
            break;
        }
    }
    maker.Break();
    return Result::Done;
}

} // namespace

// The moves of the tree construction that put nodes elsewhere than the page's order.
unsigned MovesIn(const GumboNode* root) {
    unsigned moves = 0;
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->parse_flags & GUMBO_INSERTION_FOSTER_PARENTED)
            moves |= FosterParented;
        if (node->parse_flags &
            (GUMBO_INSERTION_ADOPTION_AGENCY_CLONED | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED))
            moves |= AdoptionAgency;
        if (node->parse_flags & GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT)
            moves |= ReopenedFormatting;
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT)
            children = &node->v.document.children;
        else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
            children = &node->v.element.children;
        for (unsigned i = 0; children && i < children->length; ++i)
            pending.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    return moves;
}

bool Extract(std::string_view html, LineStore& lines, unsigned* moves) {
    Arena arena(std::size_t{4} << 30);
    arena.Reserve();
    ParseState state;
    state.arena = &arena;
    state.deadline = Clock::now() + std::chrono::minutes(10);
    const std::function<bool()> never;
    state.stop = &never;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Allocate;
    options.deallocator = &Deallocate;
    options.userdata = &state;
    options.max_errors = 0; // parse errors are not kept: they would only cost memory
    const GumboOutput* output = ParseGuarded(state, options, html.data(), html.size());
    if (!output)
        return false;
    if (moves)
        *moves = MovesIn(output->document);
    return Walk(output->document, lines, state) == Result::Done;
}

} // namespace ReferenceHtmlText

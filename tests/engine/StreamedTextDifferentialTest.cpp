// SPDX-License-Identifier: Apache-2.0
// The streamed text of the text mode held to a full HTML5 parser's: the same lines on the fuzz
// corpus, on generated pages of every construct the text depends on, and on the real HTML
// documentation that Debian ships (python3.11-doc). The streamed text builds no tree, so where
// the parser moves text or keeps it apart the lines may differ: those constructs are listed
// below with the reason, and a page that holds none of them must give exactly the same lines.
#include "engine/text/HtmlTextStream.h"
#include "engine/text/LineStore.h"
#include "tests/support/ReferenceHtmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where the parser's tree puts text elsewhere than the page's order, or keeps it apart: found
// by the parser's own account of its moves, or by a construct in the page.
struct KnownDifference {
    unsigned move;         // a ReferenceHtmlText::Move the parse made, or 0
    const char* construct; // or found in the page, ASCII case ignored
    const char* reason;
};
constexpr KnownDifference kKnownDifferences[] = {
    {ReferenceHtmlText::FosterParented, nullptr,
     "text and elements inside a table but outside its cells are moved before the table by the "
     "parser (foster parenting); the streamed text keeps them where they are"},
    {ReferenceHtmlText::AdoptionAgency, nullptr,
     "a formatting element's end tag with a block open inside it makes the parser move that "
     "block out of the elements in between (the adoption agency), a hidden one among them; the "
     "streamed text only ends the formatting element, and has read the block's text by then"},
    {ReferenceHtmlText::ReopenedFormatting, nullptr,
     "the parser opens formatting elements that a block closed again inside the next block, "
     "with their attributes, so that a `hidden` one hides that text too"},
    {0, "<template",
     "a template's contents are parsed as a fragment of their own, with insertion modes of "
     "their own; the streamed text only leaves them out"},
    {0, "<select",
     "inside a select the parser drops most tags and closes the select at a table's parts; the "
     "streamed text follows only the select's own rules"},
    {0, "<frameset", "a frameset replaces the body the parser opened, with the text before it"},
    {0, "hidden",
     "`hidden` on a second <html> or <body> tag is added to the first, which hides the text "
     "before it too"},
    {0, "</form",
     "the reference parser keeps a form open after its end tag; the streamed text ends it there, "
     "as the standard says, so the text after it starts a line"},
    {0, "</applet", "the reference parser ends an applet through a marquee or object inside it"},
    {0, "</marquee", "the reference parser ends a marquee through an applet or object inside it"},
    {0, "</object", "the reference parser ends an object through an applet or marquee inside it"},
    {0, "<main",
     "when the reference parser looks for the element that an end tag of another name ends, "
     "it passes over a main element as over an ordinary one (an older edition of the standard); "
     "the streamed text stops there, as main is special"},
    {0, "</>", "after an empty end tag the reference parser reads a script's contents as markup"},
    {0, "<main",
     "the reference parser does not count main among the special elements, so the end tag of an "
     "element around it (an audio's) closes that element through it"},
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const KnownDifference* KnownDifferenceIn(const std::string& page, unsigned moves) {
    const std::string lower = Lower(page);
    for (const KnownDifference& known : kKnownDifferences) {
        if ((moves & known.move) != 0 ||
            (known.construct && lower.find(known.construct) != std::string::npos))
            return &known;
    }
    return nullptr;
}

// The worker hands on pages without CRs (the fetcher removes them); so do these pages.
std::string WithoutCr(std::string page) {
    page.erase(std::remove(page.begin(), page.end(), '\r'), page.end());
    return page;
}

std::string Streamed(const std::string& page) {
    std::string text;
    HtmlTextStream stream([&](std::string_view lines) {
        text.append(lines);
        return true;
    });
    stream.Feed(page);
    stream.Finish();
    return text;
}

std::string Reference(const std::string& page, unsigned& moves) {
    LineStore lines;
    EXPECT_TRUE(ReferenceHtmlText::Extract(page, lines, &moves));
    return std::string(lines.EndedText());
}

// Compares one page; true when the texts are the same.
bool Compare(const std::string& name, const std::string& page, int& allowedDifferences) {
    const std::string streamed = Streamed(page);
    unsigned moves = 0;
    const std::string reference = Reference(page, moves);
    if (streamed == reference)
        return true;
    if (KnownDifferenceIn(page, moves)) {
        ++allowedDifferences;
        return true;
    }
    ADD_FAILURE() << name << ": the streamed text differs from the parser's\npage:\n"
                  << page.substr(0, 2000) << "\nstreamed:\n"
                  << streamed.substr(0, 2000) << "\nparser:\n"
                  << reference.substr(0, 2000);
    return false;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StreamedTextDifferential, TheFuzzCorpus) {
    int allowed = 0;
    int pages = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(TARVOLK_TEST_FUZZ_CORPUS "/fuzz_html_text")) {
        Compare(entry.path().filename().string(), WithoutCr(ReadFile(entry.path())), allowed);
        ++pages;
    }
    EXPECT_GT(pages, 0);
}

// Generated pages: elements of every kind the text depends on, nested in one another at
// random as pages nest them (every element ended where it is closed, as the page says), with
// text, character references, white space, comments and empty elements between them.
class PageMaker {
public:
    explicit PageMaker(std::uint32_t seed) : m_random(seed) {}

    std::string Page() {
        std::string page = Chance(3) ? "<!DOCTYPE html>" : "";
        if (Chance(2))
            page += "<html><head><title>" + Leaf() +
                    "</title><meta charset=utf-8>"
                    "<style>p{}</style><script>var a = 1 < 2;</script></head><body>";
        page += Content(0);
        return page;
    }

private:
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(m_random) == 1; }
    template <std::size_t N> const char* Pick(const char* const (&items)[N]) {
        return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(m_random)];
    }

    std::string Leaf() {
        static const char* const leaves[] = {
            "word",
            "two words",
            " ",
            "\n",
            "\t",
            "  spaced  \n out ",
            "&amp;",
            "&nbsp;",
            "&notit;",
            "&ampx",
            "&#x41;",
            "&#65;",
            "&#128;",
            "&#0;",
            "&#xD800;",
            "&#x110000;",
            "&bogus;",
            "&lt",
            "& ",
            "&#",
            "&#x;",
            "&CounterClockwiseContourIntegral;",
            "caf\xc3\xa9"
            "",
            "\xc2\xa0",
            "a\xc2\xa0\xc2\xa0"
            "b",
            "a < b",
            "a<=b",
            "<3",
            "x > y",
            "<!-- a comment -->",
            "<!--->",
            "<!-->",
            "<!-- a -- b --!>",
            "<!-- <p>not</p> -->",
            "<?php echo 1 ?>",
            "</>",
            "<br>",
            "<br/>",
            "</br>",
            "<hr>",
            "<img src=x alt=y>",
            "<input value=x>",
            "<wbr>",
            "<![CDATA[cdata]]>",
            "<p/>",
            "<div/>",
        };
        return Pick(leaves);
    }

    std::string Content(int depth) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 4)(m_random); n > 0; --n)
            text += depth < 8 && Chance(2) ? Element(depth + 1) : Leaf();
        return text;
    }

    // Every random choice in its own statement, so that the pages are the same whatever order
    // a compiler evaluates the parts of an expression in.
    std::string Wrapped(const std::string& open, const std::string& close, int depth) {
        const std::string content = Content(depth);
        const bool unclosed = Chance(8);
        return open + content + (unclosed ? "" : close);
    }

    std::string Element(int depth) {
        static const char* const containers[] = {
            "p",        "div",    "span",       "b",        "i",       "em",         "a",
            "strong",   "code",   "h1",         "h2",       "h3",      "blockquote", "section",
            "article",  "nav",    "header",     "footer",   "main",    "aside",      "address",
            "center",   "figure", "figcaption", "fieldset", "legend",  "label",      "pre",
            "listing",  "button", "form",       "details",  "summary", "small",      "sub",
            "sup",      "u",      "s",          "font",     "nobr",    "ruby",       "x-widget",
            "noscript", "video",  "audio",      "canvas",   "object",  "li",         "dd",
            "dt",       "option",
        };
        switch (std::uniform_int_distribution<int>(0, 13)(m_random)) {
        case 0: {
            const std::string list = Wrapped("<ul>", "</ul>", depth);
            return list + Wrapped("<ol><li>", "</li></ol>", depth);
        }
        case 1: {
            const std::string term = Wrapped("<dl><dt>", "</dt>", depth);
            return term + Wrapped("<dd>", "</dd></dl>", depth);
        }
        case 2: {
            const std::string first = Content(depth);
            const std::string second = Content(depth);
            const std::string third = Content(depth);
            return "<table><tr><td>" + first + "</td><th>" + second + "</th></tr><tr><td>" + third +
                   "</td></tr></table>";
        }
        case 3: {
            const std::string open = Pick({"<svg>", "<svg viewBox=\"0 0 1 1\">"});
            const std::string inside =
                Pick({"<path d=\"M0\"/>", "<g><text>in svg</text></g>", "<![CDATA[svg cdata]]>",
                      "<title>svg title</title>", "<desc>described</desc>", "<style>b{}</style>",
                      "<font color=red>breaks out</font>", "<font>stays</font>"});
            return open + inside + "<foreignObject>" + Content(depth) + "</foreignObject></svg>";
        }
        case 4:
            return "<math><mi>x</mi><mo>=</mo><mn>" + Leaf() + "</mn><![CDATA[m]]></math>";
        case 5:
            return Pick({"<script>if (a<b && c>d) x();</script>",
                         "<script><!--<script>x</script>--></script>",
                         "<script>a</scriptx></script>", "<style>p { color: red }</style>",
                         "<textarea>one\ntwo &amp; <b></textarea>", "<xmp>x<b>y</xmp>",
                         "<iframe>i</iframe>", "<noembed>ne</noembed>", "<noframes>nf</noframes>",
                         "<title>a<b></title>"});
        case 6:
            return Wrapped("<select><option>", "</option><option>two</select>", depth);
        default: {
            const std::string name = Pick(containers);
            std::string attributes =
                Pick({"", " class=\"a b\"", " id='c' data-x=y", " title=\">\""});
            if (Chance(12))
                attributes += " hidden";
            const std::string tag = Chance(10) ? UpperCase(name) : name;
            return Wrapped("<" + tag + attributes + ">", "</" + tag + ">", depth);
        }
        }
    }

    static std::string UpperCase(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }

    std::mt19937 m_random;
};

TEST(StreamedTextDifferential, GeneratedPagesOfEveryConstruct) {
    PageMaker maker(20240524);
    int allowed = 0;
    int failed = 0;
    constexpr int kPages = 20000;
    for (int n = 0; n < kPages && failed < 5; ++n) {
        if (!Compare("generated page " + std::to_string(n), maker.Page(), allowed))
            ++failed;
    }
    // Most pages hold none of the listed constructs and so were compared line for line.
    EXPECT_LT(allowed, kPages / 2) << allowed << " pages held a listed construct";
}

// Each page of the documentation, and the pages put together into one (a page of several MiB).
TEST(StreamedTextDifferential, TheRealDocumentation) {
    const std::filesystem::path root = "/usr/share/doc/python3.11/html";
    if (!std::filesystem::is_directory(root))
        GTEST_SKIP() << root << " is missing (scripts/install-deps installs python3.11-doc)";
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".html")
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_GT(paths.size(), 100u);
    int allowed = 0;
    std::string joined;
    for (const auto& path : paths) {
        const std::string page = WithoutCr(ReadFile(path));
        Compare(path.string(), page, allowed);
        if (joined.size() < (std::size_t{8} << 20))
            joined += page;
    }
    Compare("the pages one after the other", joined, allowed);
}

} // namespace

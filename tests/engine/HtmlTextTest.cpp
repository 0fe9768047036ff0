// SPDX-License-Identifier: Apache-2.0
// The text mode: a page's text as a reader sees it, and the records the same matcher makes of
// it beside those of the source lines. Small pages kept here, each with what it must give.
#include "engine/text/HtmlText.h"
#include "core/WexDoc.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "engine/text/HtmlTextStream.h"
#include "engine/text/LineStore.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Checks the way from HTML to text lines at three levels. TextOf runs a whole page through
// HtmlText::Extract for the table of small pages, and the stop test calls Extract directly with a
// callback that ends it. The window test feeds HtmlTextStream piece by piece and gathers the
// batches it hands on. The last test puts the lines through the matcher and the record sink, with
// and without the change to text, and compares the finished records.
Lines TextOf(const std::string& html) {
    LineStore store;
    // EXPECT, not ASSERT: a failed ASSERT returns without a value, which does not compile in a
    // function that returns lines.
    EXPECT_EQ(HtmlText::Extract(html, store), HtmlText::Result::Done);
    Lines lines;
    // The lines are copied into strings, as the store is gone when this returns.
    for (std::size_t i = 0; i < store.LineCount(); ++i)
        lines.emplace_back(store.Line(i));
    return lines;
}

TEST(HtmlTextTest, PagesBecomeTheLinesAReaderSees) {
    // The minified page shows what parts lines: list items, table rows, br and div do, while cells
    // of one row are joined by a space ("x y") and a span adds nothing ("inline"). Some literals
    // are split after an escape because a hex escape takes in every hex digit that follows, such
    // as the "be" of "ber".
    const struct {
        const char* name;
        std::string html;
        Lines text;
    } cases[] = {
        {"markup inside a phrase", "<p>Stock <b>market</b> fell</p>", {"Stock market fell"}},
        {"character references",
         "<p>&uuml;ber &amp; &lt;tag&gt; caf&#233; &#x20AC;5&nbsp;net</p>",
         {"\xc3\xbc"
          "ber & <tag> caf\xc3\xa9 \xe2\x82\xac"
          "5 net"}},
        {"script, style and comments left out",
         "<head><title>stock</title><style>.stock{}</style></head><body>"
         "<script>var stock = 1;</script><p>news</p><!-- stock --></body>",
         {"news"}},
        {"a minified page",
         "<html><body><h1>Title</h1><p>one</p><ul><li>a</li><li>b</li></ul><table><tr><td>x"
         "</td><td>y</td></tr><tr><td>z</td></tr></table>line<br>break<div>in<span>line"
         "</span></div></body></html>",
         {"Title", "one", "a", "b", "x y", "z", "line", "break", "inline"}},
        {"white space runs", "<p>  a \n\t  b  </p>\n\n<p>\n</p>", {"a b"}},
        {"pre keeps its line ends", "<pre>one\ntwo   three\n</pre>", {"one", "two three"}},
        {"implied end tags", "<p>a<p>b<li>c", {"a", "b", "c"}},
        {"never shown", "<p hidden>secret</p><template><p>t</p></template><p>shown</p>", {"shown"}},
        {"text without markup", "plain text\nmore text\n", {"plain text more text"}},
        {"invalid UTF-8 becomes U+FFFD",
         "<p>a\xff"
         "b</p>",
         {"a\xef\xbf\xbd"
          "b"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(c.html), c.text) << c.name;
}

TEST(HtmlTextTest, AStopEndsTheTextAndAddsNothing) {
    std::string markup;
    // One round adds 59 bytes, so the markup comes to 2,950,000 bytes, with plenty of text to
    // leave traces if the stop came late.
    for (int i = 0; i < 50000; ++i)
        markup += "<p>Some <b>bold</b> text &amp; <a href=\"/x\">a link</a></p>\n";
    LineStore lines;
    // A line already in the store shows that a stop neither adds to it nor empties it.
    lines.AddLine("kept");
    EXPECT_EQ(HtmlText::Extract(markup, lines, [] { return true; }), HtmlText::Result::Stopped);
    ASSERT_EQ(lines.LineCount(), 1u);
    EXPECT_EQ(lines.Line(0), "kept");
}

// A page of one paragraph of several MiB is handed on in windows of a bounded size while it
// is read, each overlapping the one before, so that a word across a cut is whole in one of them.
TEST(HtmlTextTest, ALongLineIsHandedOnInOverlappingWindows) {
    std::string page = "<p>alpha ";
    while (page.size() < HtmlTextStream::kLongLineBytes - 3)
        page += "filler ";
    // The loop may overshoot, so the length is set exactly. The tag takes 3 bytes, which leaves
    // kLongLineBytes - 6 bytes of text; the next word has 10 bytes and ends 4 past the limit of
    // one line, so the first window cannot hold it whole.
    page.resize(HtmlTextStream::kLongLineBytes - 3);
    page += "\xc3\xa9"
            "crossing "; // across the first cut, a two-byte character at it
    // With this much text and no line longer than kLongLineBytes, at least three windows must come
    // out.
    while (page.size() < 3 * HtmlTextStream::kLongLineBytes)
        page += "filler ";
    page += "omega</p>";
    // Both are declared before the stream, whose callback writes to them by reference.
    std::size_t largest = 0;
    std::vector<std::string> lines;
    HtmlTextStream stream([&](std::string_view batch) {
        largest = std::max(largest, batch.size());
        // Each line in a batch ends with a line feed. It is copied before the view moves on, so
        // nothing kept here points into the batch.
        for (std::size_t lf; (lf = batch.find('\n')) != std::string_view::npos;
             batch.remove_prefix(lf + 1))
            lines.emplace_back(batch.substr(0, lf));
        return true;
    });
    // Pieces of 1000 bytes pay no heed to tags, words or characters, so the stream has to carry
    // unfinished ones over from one call to the next.
    for (std::size_t at = 0; at < page.size(); at += 1000)
        ASSERT_TRUE(stream.Feed(std::string_view(page).substr(at, 1000)));
    ASSERT_TRUE(stream.Finish());
    ASSERT_GE(lines.size(), 3u);
    // A batch may pass its own size by at most one long line and its line feed.
    EXPECT_LE(largest, HtmlTextStream::kBatchBytes + HtmlTextStream::kLongLineBytes + 1);
    EXPECT_EQ(lines.front().substr(0, 6), "alpha ");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 6), " omega");
    int crossing = 0;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), HtmlTextStream::kLongLineBytes);
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        // Adds 1 for a window that holds the word whole. Windows overlap, so two may hold it, and
        // the check below asks for at least one.
        crossing += line.find("\xc3\xa9"
                              "crossing") != std::string::npos;
    }
    EXPECT_GE(crossing, 1);
}

// The same pages, searched line by line as the source gives them and as their text: what each
// mode records. A record keeps its exact form in both.
TEST(HtmlTextTest, RecordsInSourceAndTextMode) {
    const std::string address = "http://example.org/page";
    const auto record = [&](const std::string& word, const std::string& line) {
        return word + " found at " + address + " in the following html text: " + line;
    };
    // The line in a record is expected in lower case with the hit in capitals: "Prices on the
    // stock market fell" gives "prices on the STOCK MARKET fell". The word before "found at" stays
    // as it was added.
    const struct {
        const char* name;
        Lines page;
        Lines words;
        Lines source;
        Lines text;
    } cases[] = {
        {"markup splits a phrase",
         {"<p>Prices on the stock <b>market</b> fell</p>"},
         {"stock market"},
         {},
         {record("stock market", "prices on the STOCK MARKET fell")}},
        {"an entity",
         {"<p>&Uuml;ber uns</p>"},
         {"\xc3\xbc"
          "ber"},
         {},
         {record("\xc3\xbc"
                 "ber",
                 "\xc3\x9c"
                 "BER uns")}},
        {"script text is no text",
         {"<script>var stock = 1;</script>", "<p>news</p>"},
         {"stock"},
         {record("stock", "<script>var STOCK = 1;</script>")},
         {}},
        {"a minified page",
         {"<ul><li>alpha stock</li><li>beta</li></ul>"},
         {"stock"},
         {record("stock", "<ul><li>alpha STOCK</li><li>beta</li></ul>")},
         {record("stock", "alpha STOCK")}},
        {"invalid UTF-8",
         {"<p>a\xff stock</p>"},
         {"stock"},
         {record("stock", "<p>a\xef\xbf\xbd STOCK</p>")},
         {record("stock", "a\xef\xbf\xbd STOCK")}},
    };
    for (const auto& c : cases) {
        for (const bool textMode : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (textMode ? " (text)" : " (source)"));
            // The document, the page and the set of reported hits are new for each mode, so that
            // records of the source run cannot add to or hide those of the text run.
            CWexDoc doc;
            for (const std::string& word : c.words)
                doc.AddWord(word);
            doc.SetAudibleAlert(0);
            CPageText page;
            for (const std::string& line : c.page)
                page.AddLine(line);
            if (textMode) {
                // Swaps the source lines for their text in place. It must come before FindMatches,
                // which then runs the same way in both modes.
                HtmlText::ReplaceWithText(page.Lines());
            }
            ReportedOncePerRun reported;
            RecordSink sink(doc, address, reported);
            page.FindMatches(doc, sink, {});
            Lines records;
            for (int i = 0; i < doc.GetMatchCount(); ++i)
                records.push_back(doc.GetMatch(i));
            // Whole lists are compared, so an extra, missing or reordered record fails, and an
            // empty list demands that nothing was found.
            EXPECT_EQ(records, textMode ? c.text : c.source);
        }
    }
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// What the new-lines rule remembers, at its bound: at most AlertState::kMaxLines lines per site
// and word, the oldest dropped first, and never more new lines announced on one page than can
// be remembered; the kept file read back as it was written, whatever the address or word; and
// two programs saving into one file.
#include "engine/run/AlertState.h"

#include "core/WexDoc.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace {

int Download(AlertState& state, CWexDoc& doc, int first, int count) {
    CPageText page;
    for (int i = first; i < first + count; ++i)
        page.AddLine("stock " + std::to_string(i));
    ReportedOncePerRun reported;
    RecordSink sink(doc, "http://example.org/", reported, AlertRule::NewLines, &state);
    const int before = doc.GetMatchCount();
    page.FindMatches(doc, sink, {});
    sink.Finish(true);
    return doc.GetMatchCount() - before;
}

TEST(AlertStateTest, LinesAreBoundedOldestFirstAndNoMoreAnnouncedThanKept) {
    const int cap = static_cast<int>(AlertState::kMaxLines);
    CWexDoc doc;
    doc.AddWord("stock");
    doc.SetAudibleAlert(0);
    AlertState state({});
    EXPECT_EQ(Download(state, doc, 0, 10), 1); // the first check: its first hit only
    // Lines 10 .. cap + 19 are new: the first cap of them are announced, and what is kept of the
    // page ...
    EXPECT_EQ(Download(state, doc, 0, cap + 20), cap);
    EXPECT_EQ(state.At("http://example.org/", "stock").lines.size(), AlertState::kMaxLines);
    // ... is its newest lines: the first twenty went first.
    EXPECT_EQ(Download(state, doc, 20, cap), 0);
    EXPECT_EQ(Download(state, doc, 0, 1), 1);
}

// One run downloads a page again and again: lines read as they were last time are known
// without being lowered, and a change of case, a move, a line gone and back or a second word
// in a known line must still come out as when every line is lowered.
TEST(AlertStateTest, ARunReadingAPageAgainAnnouncesOnlyItsNewLines) {
    CWexDoc doc;
    doc.AddWord("stock");
    doc.AddWord("sale");
    doc.SetAudibleAlert(0);
    AlertState state({});
    const struct {
        std::vector<std::string> lines;
        int records;
    } downloads[] = {
        {{"stock a", "stock b"}, 1},
        {{"stock a", "stock b"}, 0},
        {{"stock a", "stock b"}, 0},
        {{"STOCK a", "stock b"}, 0},
        {{"stock b", "stock a"}, 0},
        {{"stock a", "stock b", "stock c"}, 1},
        {{"stock a", "stock b", "stock c"}, 0},
        {{"stock a", "stock c"}, 0},
        {{"stock a", "stock b", "stock c"}, 1},
        {{"stock a", "stock b", "stock c on sale"}, 2},
        {{"stock a", "stock b", "stock c on sale"}, 0},
        {{"stock a", "stock b", "Stock C on sale"}, 0},
    };
    int step = 0;
    for (const auto& download : downloads) {
        CPageText page;
        for (const std::string& line : download.lines)
            page.AddLine(line);
        ReportedOncePerRun reported;
        RecordSink sink(doc, "http://example.org/", reported, AlertRule::NewLines, &state);
        const int before = doc.GetMatchCount();
        page.FindMatches(doc, sink, {});
        sink.Finish(true);
        EXPECT_EQ(doc.GetMatchCount() - before, download.records) << "download " << step;
        ++step;
    }
}

TEST(AlertStateTest, TheFileIsReadBackAsItWasWritten) {
    TempDataDir data;
    const std::string path = data.File(AlertState::kFileName).string();
    {
        AlertState state(path);
        AlertState::Entry& entry = state.At("http://example.org/a\tb%c", "two\nlines");
        entry.present = true;
        entry.linesKnown = true;
        entry.lines = {0, 1, 0xFFFFFFFFFFFFFFFFull};
        state.At("http://example.org/", "never seen"); // nothing learnt: not kept
        state.MarkChanged("http://example.org/a\tb%c", "two\nlines");
        std::string problem;
        ASSERT_TRUE(state.SaveIfChanged(&problem)) << problem;
    }
    AlertState again(path);
    std::string problem;
    ASSERT_TRUE(again.Load(&problem)) << problem;
    const AlertState::Entry& entry = again.At("http://example.org/a\tb%c", "two\nlines");
    EXPECT_TRUE(entry.present);
    EXPECT_TRUE(entry.linesKnown);
    EXPECT_EQ(entry.lines, (std::vector<std::uint64_t>{0, 1, 0xFFFFFFFFFFFFFFFFull}));
    EXPECT_EQ(data.Read(AlertState::kFileName).find("never seen"), std::string::npos);
}

// Two programs on one data directory: each save keeps what the other wrote for the sites and
// words it did not change itself.
TEST(AlertStateTest, ASaveKeepsWhatAnotherProgramWroteMeanwhile) {
    TempDataDir data;
    const std::string path = data.File(AlertState::kFileName).string();
    AlertState window(path);
    AlertState console(path);
    ASSERT_TRUE(window.Load(nullptr));
    ASSERT_TRUE(console.Load(nullptr));
    window.At("http://a.example.org/", "stock").present = true;
    window.MarkChanged("http://a.example.org/", "stock");
    ASSERT_TRUE(window.SaveIfChanged(nullptr));
    console.At("http://b.example.org/", "stock").present = true;
    console.MarkChanged("http://b.example.org/", "stock");
    ASSERT_TRUE(console.SaveIfChanged(nullptr));

    AlertState after(path);
    ASSERT_TRUE(after.Load(nullptr));
    EXPECT_TRUE(after.At("http://a.example.org/", "stock").present);
    EXPECT_TRUE(after.At("http://b.example.org/", "stock").present);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// A line longer than the fetcher's bound (a page without line breaks) reaches the search in
// overlapping windows as it arrives: a word anywhere in it, also across a window's edge, gives
// one record that shows the text around it; a window never splits a character; and a close
// during its search ends the read without taking in the rest of the page.

#include "core/Limits.h"
#include "core/Utf8.h"
#include "core/WexDoc.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/match/PageSearch.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kWindow = CPageFetcher::kLongLineWindow;
constexpr std::size_t kOverlap = CPageFetcher::kLongLineOverlap;
constexpr const char* kAddress = "http://127.0.0.1/long";

// The body in blocks of `block` bytes, as a transfer hands them over.
std::vector<std::string> Blocks(const std::string& body, std::size_t block) {
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < body.size(); at += block)
        blocks.push_back(body.substr(at, block));
    return blocks;
}

struct Searched {
    std::vector<std::string> records;
    std::size_t bytesHanded = 0;
    std::size_t batches = 0;
    CPageFetcher::ReadResult read = CPageFetcher::ReadResult::Failed;
};

// Reads `body` through the fetcher in batches and searches it for `words`, as the worker does;
// `stopAfter`: the search's stop request turns true once that many batches were searched.
Searched Search(const std::string& body, const std::vector<std::string>& words,
                std::size_t block = 48 * 1024, std::size_t stopAfter = SIZE_MAX) {
    CWexDoc doc;
    for (const std::string& w : words)
        doc.AddWord(w);
    CPageText text;
    ReportedOncePerRun reported;
    RecordSink sink(doc, kAddress, reported);
    Searched out;
    PageSearch search(
        text, doc, sink, {}, [&out, stopAfter] { return out.batches >= stopAfter; },
        PageSearch::Beeps::Once);
    auto fetcher =
        CPageFetcher::ForChunks(Blocks(body, block), "text/plain", CPageFetcher::Limits{});
    out.read = fetcher->ReadBatches([&](std::string_view batch) {
        out.bytesHanded += batch.size();
        const bool more = search.Search(batch);
        ++out.batches;
        return more;
    });
    for (int i = 0; i < doc.GetMatchCount(); ++i)
        out.records.push_back(doc.GetMatch(i));
    return out;
}

// The line's text as a record shows it.
std::string_view Shown(const std::string& record) {
    const std::size_t at = record.find(CPageText::kInText);
    return at == std::string::npos
               ? std::string_view()
               : std::string_view(record).substr(at + std::strlen(CPageText::kInText));
}

// A line of `length` bytes of 'x' (no place between words, so every window is cut exactly where
// its size says: window k covers [k * (kWindow - kOverlap), that + kWindow)) with `word` put in
// at `at`, and a short line after it.
std::string LineWith(std::size_t length, const std::string& word, std::size_t at) {
    std::string line(length, 'x');
    line.replace(at, word.size(), word);
    return line + "\nend\n";
}

TEST(LongLineSearch, AWordAtAWindowsEdgeGivesOneRecord) {
    const std::string word = "stockmarket";
    const std::size_t n = word.size();
    const std::size_t cut = kWindow;             // the first window ends here
    const std::size_t next = kWindow - kOverlap; // the second begins here
    const std::size_t length = 3 * CPageFetcher::kLongLineBytes;
    struct Case {
        const char* what;
        std::size_t at;
    };
    const Case cases[] = {
        {"at the line's start", 0},
        {"ending at the first cut", cut - n},
        {"across the first cut by one byte", cut - n + 1},
        {"across the first cut, its middle on it", cut - n / 2},
        {"beginning one byte before the first cut", cut - 1},
        {"beginning at the first cut", cut},
        {"ending where the second window begins", next - n + 1},
        {"beginning where the second window begins", next},
        {"across the bound at which the line is cut", CPageFetcher::kLongLineBytes - n / 2},
        {"across a later cut", 40 * (kWindow - kOverlap) + kOverlap - n / 2},
        {"at the line's end", length - n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Searched out = Search(LineWith(length, word, c.at), {"other", "StockMarket"});
        EXPECT_EQ(out.read, CPageFetcher::ReadResult::End);
        ASSERT_EQ(out.records.size(), 1u);
        const std::string& record = out.records[0];
        EXPECT_EQ(record.rfind("StockMarket found at ", 0), 0u) << record.substr(0, 80);
        // The text around the hit, the found text in capitals, within the record's bound, and
        // marked as cut where the line goes on.
        const std::string_view shown = Shown(record);
        EXPECT_NE(shown.find(c.at > 0 ? "xSTOCKMARKET" : "STOCKMARKETx"), std::string_view::npos);
        EXPECT_LE(record.size(), Limits::kMaxMatchLength);
        EXPECT_GT(shown.size(), 400u);
        EXPECT_TRUE(utf8::IsValid(record));
    }
}

TEST(LongLineSearch, EveryWordOfAOneLinePageIsFoundOnceWhateverTheBlocks) {
    // Words all along a line of 5 MiB, in blocks of several sizes: each word once, none lost.
    std::vector<std::string> words;
    std::string line(5 * CPageFetcher::kLongLineBytes, 'y');
    for (int w = 0; w < 60; ++w) {
        const std::string word = "word" + std::to_string(1000 + w) + "z";
        words.push_back(word);
        const std::size_t at = static_cast<std::size_t>(w) * (kWindow - kOverlap) * 3 +
                               static_cast<std::size_t>(w) * 37 % kWindow;
        line.replace(at, word.size(), word);
    }
    for (const std::size_t block : {std::size_t{1000}, std::size_t{64 * 1024}, line.size()}) {
        SCOPED_TRACE(block);
        const Searched out = Search(line + "\n", words, block);
        EXPECT_EQ(out.records.size(), words.size());
        // Memory stays about a batch: no hand-over holds more than a batch and the bound.
        EXPECT_LT(out.bytesHanded, line.size() * 6 / 5); // the overlaps only
    }
}

TEST(LongLineSearch, AWindowNeverSplitsACharacter) {
    // Two-byte letters after one ASCII byte: a cut at a window's size falls inside a letter.
    std::string line = "a";
    while (line.size() < 2 * CPageFetcher::kLongLineBytes)
        line += "\xd0\xb6";                                                      // ж
    const std::string word = "\xd1\x8f\xd0\xb1\xd0\xbb\xd0\xbe\xd0\xba\xd0\xbe"; // яблоко
    const std::size_t at = 1 + 2 * ((kWindow - 1) / 2) - 4;                      // across the cut
    line.replace(at, word.size(), word);
    auto fetcher =
        CPageFetcher::ForChunks(Blocks(line + "\n", 10000), "text/plain", CPageFetcher::Limits{});
    std::size_t windows = 0;
    ASSERT_EQ(fetcher->ReadBatches([&](std::string_view batch) {
        for (std::size_t lf; (lf = batch.find('\n')) != std::string_view::npos;
             batch.remove_prefix(lf + 1)) {
            ++windows;
            EXPECT_TRUE(utf8::IsValid(batch.substr(0, lf))) << "window " << windows;
        }
        return true;
    }),
              CPageFetcher::ReadResult::End);
    EXPECT_GT(windows, 2 * CPageFetcher::kLongLineBytes / kWindow);

    // Typed in capitals: found in the lower-case letters across the cut, once.
    const Searched out = Search(line + "\n", {"\xd0\xaf\xd0\x91\xd0\x9b\xd0\x9e\xd0\x9a\xd0\x9e"});
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_TRUE(utf8::IsValid(out.records[0]));
}

TEST(LongLineSearch, WindowsAreCutBetweenWordsAndOverlapByAtLeastTheBound) {
    // Numbered words, so that each window's place in the line can be told: every window begins
    // after a space and ends before one, begins in the one before at least kOverlap from its
    // end, and together they are the line.
    std::string line;
    for (int i = 0; line.size() < 2 * CPageFetcher::kLongLineBytes; ++i)
        line += "w" + std::to_string(1000000 + i) + " ";
    auto fetcher =
        CPageFetcher::ForChunks(Blocks(line + "\n", 30000), "text/plain", CPageFetcher::Limits{});
    std::vector<std::string> windows;
    ASSERT_EQ(fetcher->ReadBatches([&](std::string_view batch) {
        for (std::size_t lf; (lf = batch.find('\n')) != std::string_view::npos;
             batch.remove_prefix(lf + 1))
            windows.emplace_back(batch.substr(0, lf));
        return true;
    }),
              CPageFetcher::ReadResult::End);
    ASSERT_GT(windows.size(), 10u);
    std::size_t lineAt = 0; // where the window begins in the line
    std::string joined = windows[0];
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const std::string& before = windows[i - 1];
        const std::string& window = windows[i];
        EXPECT_LE(before.size(), kWindow);
        EXPECT_EQ(window.front(), 'w') << i;
        EXPECT_EQ(line[lineAt + before.size()], ' ') << i;
        const std::size_t from = line.find(window.substr(0, 9), lineAt + 1);
        ASSERT_NE(from, std::string::npos);
        ASSERT_GE(lineAt + before.size() - from, kOverlap) << i;
        ASSERT_EQ(line.compare(from, window.size(), window), 0) << i;
        joined += window.substr(lineAt + before.size() - from);
        lineAt = from;
    }
    EXPECT_EQ(joined, line);
}

TEST(LongLineSearch, ACloseDuringALongLinesSearchEndsTheReadAtOnce) {
    // 64 MiB in one line; the close comes after the first batch: the read ends with what was
    // searched, and takes in no more than a block and two batches.
    const std::string line(std::size_t{64} << 20, 'q');
    const std::size_t block = 256 * 1024;
    const Searched out = Search(line + "\n", {"stock"}, block, 1);
    EXPECT_EQ(out.read, CPageFetcher::ReadResult::Failed);
    EXPECT_LE(out.batches, 2u); // the second is handed over, and refused
    EXPECT_LT(out.bytesHanded, 3 * CPageFetcher::kLongLineBytes + block);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// FindMatches against the plain reference on random pages and word lists: the same records,
// beeps and results in every download of every run. The texts mix ASCII, letters whose lower
// and upper forms differ in byte length (İ, ı, ſ, K, Ⱥ), letters with no upper form, title-case
// letters, digits, broken UTF-8, empty words, repeated and overlapping words, and words longer
// than the scanner's automaton holds, and long runs of one unit.
#include "core/WexDoc.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/match/PageSearch.h"
#include "engine/match/PageText.h"
#include "engine/match/WordScanner.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "tests/support/ReferenceMatcher.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Lines = std::vector<std::string>;

const std::string kAddress = "http://example.org/page";

const std::vector<std::string> kUnits = {
    "a",
    "b",
    "c",
    "A",
    "B",
    "C",
    "k",
    "K",
    "s",
    "S",
    "i",
    "I",
    "x",
    "X",
    " ",
    "-",
    "7",
    "\xc3\xa9",     // é
    "\xc3\x89",     // É
    "\xc3\x9f",     // ß, no simple upper form
    "\xc4\xb0",     // İ: lower is i, one byte
    "\xc4\xb1",     // ı: upper is I, one byte
    "\xc5\xbf",     // ſ: upper is S
    "\xe2\x84\xaa", // Kelvin sign: lower is k
    "\xc8\xba",     // Ⱥ: lower ⱥ is three bytes
    "\xe2\xb1\xa5", // ⱥ: upper Ⱥ is two bytes
    "\xc7\x85",     // ǅ, title case
    "\xd0\x96",     // Ж
    "\xd0\xb6",     // ж
    "\xcf\x82",     // ς
    "\xce\xa3",     // Σ
    "\xe4\xb8\xad", // 中, no case
    "\xff",         // never UTF-8
    "\x80",         // a stray continuation byte
    "\x89",         // the second byte of É
    "\xa9",         // the second byte of é
    "\xc3",         // a lead byte without its continuation
    "\xe2\x84",     // a three-byte sequence cut short
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    std::string Text(int longest) {
        std::string s;
        for (int n = Below(longest + 1); n > 0; --n)
            s += kUnits[static_cast<std::size_t>(Below(static_cast<int>(kUnits.size())))];
        return s;
    }

    // A piece of a line, cut at any byte, so that words hit often.
    std::string PieceOf(const Lines& lines, std::size_t shortest, std::size_t longest) {
        const std::string& line =
            lines[static_cast<std::size_t>(Below(static_cast<int>(lines.size())))];
        if (line.empty())
            return line;
        const std::size_t length =
            shortest + static_cast<std::size_t>(Below(static_cast<int>(longest - shortest + 1)));
        const std::size_t from = static_cast<std::size_t>(
            Below(static_cast<int>(line.size() - std::min(length, line.size()) + 1)));
        return line.substr(from, length);
    }

    std::string Word(const Lines& sample, const std::vector<std::string>& earlier) {
        switch (Below(10)) {
        case 0:
            return "";
        case 1:
        case 2:
            if (!earlier.empty()) { // a repeat, a prefix, a suffix or another case of one
                std::string w =
                    earlier[static_cast<std::size_t>(Below(static_cast<int>(earlier.size())))];
                const int how = Below(4);
                if (how == 1 && !w.empty())
                    w.resize(static_cast<std::size_t>(Below(static_cast<int>(w.size()))));
                else if (how == 2 && !w.empty())
                    w.erase(0, static_cast<std::size_t>(Below(static_cast<int>(w.size()))));
                else if (how == 3)
                    w = Text(1) + w;
                return w;
            }
            return Text(3);
        case 3: { // may be longer than the automaton holds, and then differ only at its end
            std::string w = PieceOf(sample, WordScanner::kDepth - 4, WordScanner::kDepth + 12);
            if (Below(2) == 0)
                w += Text(2);
            return w;
        }
        case 4:
        case 5:
        case 6:
            return PieceOf(sample, 1, 6);
        default:
            return Text(3);
        }
    }

    // Mostly a few lines; sometimes more than the match finder scans at a time, and sometimes
    // a long run of one unit ending in a little text, where a scanner's skipping and the ends
    // of its blocks show.
    Lines Page() {
        Lines lines;
        for (int n = Below(40) == 0 ? 2500 : Below(9); n > 0; --n)
            lines.push_back(Text(Below(3) == 0 ? 60 : 14));
        if (Below(6) == 0) {
            std::string run;
            const std::string& unit =
                kUnits[static_cast<std::size_t>(Below(static_cast<int>(kUnits.size())))];
            for (int n = 16 + Below(4000); n > 0; --n)
                run += unit;
            // Ended by another line of the page, which the words are often pieces of; last
            // on the page, often, so that the end of the run is the end of a scan's text.
            run += lines.empty()
                       ? Text(20)
                       : lines[static_cast<std::size_t>(Below(static_cast<int>(lines.size())))];
            const int at = Below(2) == 0 ? static_cast<int>(lines.size())
                                         : Below(static_cast<int>(lines.size()) + 1);
            lines.insert(lines.begin() + at, run);
        }
        return lines;
    }

private:
    std::mt19937 m_random;
};

struct Outcome {
    int result = 0;
    int beeps = 0;
    Lines records;
};

using Choice = CPageText::ScannerChoice;

std::string ScannerName(const ::testing::TestParamInfo<Choice>& param) {
    const char* const kNames[] = {"Fastest", "Literal", "Keyed", "Lowered"};
    return kNames[static_cast<int>(param.param)];
}

class MatchFinderDifferential : public ::testing::TestWithParam<Choice> {};

TEST_P(MatchFinderDifferential, AgreesWithTheReferenceOnRandomPages) {
    const Choice choice = GetParam();
#if !TARVOLK_HAVE_VECTORSCAN
    if (choice == Choice::Literal)
        GTEST_SKIP() << "built without Vectorscan";
#endif
    Generator gen(7411);
    std::size_t records = 0;
    std::size_t beeps = 0;
    int onChoice = 0; // downloads searched by the scanner asked for
    for (int run = 0; run < 600; ++run) {
        CWexDoc doc;
        CPageText text;
        ReportedOncePerRun reported;
        text.SetScannerChoice(choice);
        ReferenceMatcher reference;
        Lines words;
        const Lines sample = gen.Page();
        const int wordCount = run % 50 == 49 ? 104 : gen.Below(12); // past the table sometimes
        for (int w = 0; w < wordCount; ++w)
            words.push_back(gen.Word(sample.empty() ? Lines{"abc"} : sample, words));
        for (const std::string& w : words)
            doc.AddWord(w);
        for (int download = 0; download < 5; ++download) {
            const int site = gen.Below(8) == 0 ? ReportedOncePerRun::kMaxSites : gen.Below(3);
            const bool audible = gen.Below(4) != 0;
            Lines lines = download == 0 || gen.Below(3) == 0 ? sample : gen.Page();
            doc.SetSiteIndex(site);
            doc.SetAudibleAlert(audible ? 1 : 0);
            text.RemoveAllLines();
            for (const std::string& line : lines)
                text.AddLine(line);
            const int before = doc.GetMatchCount();
            Outcome actual;
            RecordSink sink(doc, kAddress, reported);
            actual.result = text.FindMatches(doc, sink, [&actual] { ++actual.beeps; });
            onChoice += text.ScannerInUse() == choice ? 1 : 0;
            for (int i = before; i < doc.GetMatchCount(); ++i)
                actual.records.push_back(doc.GetMatch(i));
            const ReferenceOutcome expected =
                reference.FindMatches(lines, words, site, kAddress, audible);
            ASSERT_EQ(actual.result, expected.result) << "run " << run << " download " << download;
            ASSERT_EQ(actual.beeps, expected.beeps) << "run " << run << " download " << download;
            ASSERT_EQ(actual.records, expected.records)
                << "run " << run << " download " << download;
            records += expected.records.size();
            beeps += static_cast<std::size_t>(expected.beeps);
        }
    }
    // The cases must really hit, and record often; and the scanner asked for must take most
    // lists (a word of broken UTF-8 only sends a list down to the lowered automaton).
    EXPECT_GT(records, 2000u);
    EXPECT_GT(beeps, 10000u);
    if (choice != Choice::Fastest) {
        EXPECT_GT(onChoice, 3000 / 2);
    }
}

// The page as the worker reads it: the body cut into blocks anywhere, read into batches of
// every size that matters (a line longer than a batch, a batch boundary after every line),
// searched batch by batch; CR LF line ends, a last line without LF, and bodies cut short by
// the page cap, whose complete lines are still searched.
TEST_P(MatchFinderDifferential, AgreesWithTheReferenceWhenReadInBatches) {
    const Choice choice = GetParam();
#if !TARVOLK_HAVE_VECTORSCAN
    if (choice == Choice::Literal)
        GTEST_SKIP() << "built without Vectorscan";
#endif
    Generator gen(9127);
    std::size_t records = 0;
    std::size_t batchesSearched = 0;
    for (int run = 0; run < 150; ++run) {
        CWexDoc doc;
        CPageText text;
        ReportedOncePerRun reported;
        text.SetScannerChoice(choice);
        ReferenceMatcher reference;
        Lines words;
        const Lines sample = gen.Page();
        for (int w = gen.Below(12); w > 0; --w)
            words.push_back(gen.Word(sample.empty() ? Lines{"abc"} : sample, words));
        for (const std::string& w : words)
            doc.AddWord(w);
        doc.SetAudibleAlert(1);
        for (int download = 0; download < 4; ++download) {
            const Lines page = download == 0 ? sample : gen.Page();
            const bool crlf = gen.Below(3) == 0;
            std::string body;
            for (const std::string& line : page)
                body += line + (crlf ? "\r\n" : "\n");
            if (!body.empty() && gen.Below(4) == 0)
                body.resize(body.size() - (crlf ? 2 : 1)); // no LF at the end
            CPageFetcher::Limits limits;
            if (!body.empty() && gen.Below(5) == 0)
                limits.maxPageBytes =
                    static_cast<std::size_t>(gen.Below(static_cast<int>(body.size())));
            // The lines that the body gives: complete ones only when it was cut short.
            Lines lines;
            const std::string kept = body.substr(0, std::min(body.size(), limits.maxPageBytes));
            for (std::size_t at = 0; at < kept.size();) {
                const std::size_t lf = kept.find('\n', at);
                if (lf == std::string::npos && kept.size() < body.size())
                    break;
                std::string line =
                    kept.substr(at, (lf == std::string::npos ? kept.size() : lf) - at);
                if (crlf && !line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(line);
                at = lf == std::string::npos ? kept.size() : lf + 1;
            }
            // Every batch size up to the longest line and a little more on the first download,
            // one at random on the others.
            std::vector<std::size_t> batchSizes;
            if (download == 0) {
                for (std::size_t b = 1; b <= std::min<std::size_t>(body.size() + 1, 80); ++b)
                    batchSizes.push_back(b);
            } else {
                batchSizes.push_back(
                    1 + static_cast<std::size_t>(gen.Below(static_cast<int>(body.size() + 2))));
            }
            for (const std::size_t batchBytes : batchSizes) {
                // Blocks of one byte (a batch can end after any line), of a few, or all at once.
                const int blocks = gen.Below(3);
                std::vector<std::string> chunks;
                for (std::size_t at = 0; at < body.size();) {
                    const std::size_t n = blocks == 0 ? 1
                                          : blocks == 1
                                              ? 1 + static_cast<std::size_t>(gen.Below(40))
                                              : body.size();
                    chunks.push_back(body.substr(at, n));
                    at += n;
                }
                const auto fetcher =
                    CPageFetcher::ForChunks(chunks, "text/html; charset=utf-8", limits);
                const int before = doc.GetMatchCount();
                Outcome actual;
                const bool once = gen.Below(2) == 0; // the worker's rule: one beep a search
                RecordSink sink(doc, kAddress, reported);
                PageSearch search(
                    text, doc, sink, [&actual] { ++actual.beeps; }, {},
                    once ? PageSearch::Beeps::Once : PageSearch::Beeps::EveryHit);
                const CPageFetcher::ReadResult read = fetcher->ReadBatches(
                    [&search, &batchesSearched](std::string_view batch) {
                        ++batchesSearched;
                        return search.Search(batch);
                    },
                    batchBytes);
                actual.result = search.Result();
                for (int i = before; i < doc.GetMatchCount(); ++i)
                    actual.records.push_back(doc.GetMatch(i));
                ReferenceOutcome expected = reference.FindMatches(lines, words, 0, kAddress, true);
                if (once)
                    expected.beeps = std::min(expected.beeps, 1);
                const std::string where = "run " + std::to_string(run) + " download " +
                                          std::to_string(download) + " batch " +
                                          std::to_string(batchBytes);
                ASSERT_EQ(read, kept.size() < body.size() ? CPageFetcher::ReadResult::Failed
                                                          : CPageFetcher::ReadResult::End)
                    << where;
                ASSERT_EQ(actual.result, expected.result) << where;
                ASSERT_EQ(actual.beeps, expected.beeps) << where;
                ASSERT_EQ(actual.records, expected.records) << where;
                records += expected.records.size();
            }
        }
    }
    EXPECT_GT(records, 300u);
    EXPECT_GT(batchesSearched, 20000u);
}

INSTANTIATE_TEST_SUITE_P(Scanners, MatchFinderDifferential,
                         ::testing::Values(Choice::Fastest, Choice::Literal, Choice::Keyed,
                                           Choice::Lowered),
                         ScannerName);

} // namespace

// SPDX-License-Identifier: Apache-2.0
// The matching rule: what a page and a word list give as records and beeps, over one or more
// downloads of a run, and that FindMatches agrees with the plain reference on mixed text.
#include "engine/match/PageText.h"
#include "core/Utf8.h"
#include "core/WexDoc.h"
#include "engine/match/CaseFold.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "tests/support/ReferenceMatcher.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Lines = std::vector<std::string>;

const std::string kAddress = "http://example.org/news";

// Spells out the text a record is expected to have, with the word as it was entered, not folded.
// With an empty line it gives just the part before the shown text, which Fetch and the long-line
// test use as a prefix. Bytes that are not valid UTF-8 pass through unchanged, so a caller that
// expects U+FFFD has to put it in itself.
std::string Record(const std::string& word, const std::string& line,
                   const std::string& address = kAddress) {
    return word + " found at " + address + " in the following html text: " + line;
}

struct Download {
    // What FindMatches returned: 1 when a word was found, even if nothing new was recorded, and 0
    // otherwise.
    int result = 0;
    // Counts calls of the beep callback, one for each word found on each line, so a word on three
    // lines gives 3 although it is recorded once.
    int beeps = 0;
    Lines records; // the records this download added
};

class PageTextTest : public ::testing::Test {
protected:
    // Replaces the word list only. Matches already in doc and the marks in reported stay, so a
    // test that needs a fresh run clears those as well.
    void SetWords(const Lines& words) {
        doc.ClearWords();
        for (const std::string& w : words)
            doc.AddWord(w);
    }

    // Plays one download: the page's lines replace those of the previous call, while doc and
    // reported carry over. Calling it twice in a test therefore means two downloads of the same
    // run, and a word recorded by the first is not recorded by the second.
    Download Fetch(const Lines& lines, int site = 0, const std::string& address = kAddress) {
        doc.SetSiteIndex(site);
        text.RemoveAllLines();
        for (const std::string& line : lines)
            text.AddLine(line);
        // The match list keeps growing over the downloads of a test, so the records of this one
        // are those from the old count onwards.
        const int before = doc.GetMatchCount();
        Download out;
        RecordSink sink(doc, address, reported);
        out.result = text.FindMatches(doc, sink, [&out] { ++out.beeps; });
        for (int i = before; i < doc.GetMatchCount(); ++i)
            out.records.push_back(doc.GetMatch(i));
        // What the sink hands on names each record's word and line as the record shows them.
        const std::vector<AddedRecord> added = sink.TakeAdded();
        EXPECT_EQ(added.size(), out.records.size());
        // EXPECT_EQ does not stop the function when the sizes differ, so the loop is bounded by
        // both lists to stay within the shorter one.
        for (std::size_t i = 0; i < added.size() && i < out.records.size(); ++i) {
            EXPECT_EQ(added[i].index, before + static_cast<int>(i));
            EXPECT_EQ(added[i].address, address);
            // Only the part before the line goes through MakeValid here, since a word may hold
            // broken bytes such as \x89 that the record shows as U+FFFD. The added line is
            // compared as handed over, so it must already be in its shown form.
            EXPECT_EQ(out.records[i],
                      utf8::MakeValid(Record(doc.GetWord(added[i].word), {}, address)) +
                          added[i].line);
        }
        return out;
    }

    CWexDoc doc;
    CPageText text;
    // Shared by the sinks that Fetch creates. A sink lives for one download only, so this object
    // is what makes "once per run" hold across downloads.
    ReportedOncePerRun reported;
};

TEST_F(PageTextTest, OneDownload) {
    struct Case {
        const char* name;
        Lines words;
        Lines lines;
        int beeps;
        Lines records;
    };
    // Records leave their capitals in the line for the words that follow: with "market" before
    // "stock", the second record reads "STOCK MARKET news". In the case on line order, "beta"
    // beeps on both lines and "alpha" on one, which makes 3 beeps but 2 records. Some literals are
    // split before an "e" because a hex escape takes in all hex digits after it, so \x9fe would be
    // read as one escape.
    const std::vector<Case> cases = {
        {"phrase",
         {"Stock Market"},
         {"Prices on the Stock Market fell"},
         1,
         {Record("Stock Market", "prices on the STOCK MARKET fell")}},
        {"mixed case", {"stock"}, {"StOcK prices"}, 1, {Record("stock", "STOCK prices")}},
        {"no word boundaries", {"cat"}, {"Concatenate"}, 1, {Record("cat", "conCATenate")}},
        {"first occurrence only", {"an"}, {"BANANA"}, 1, {Record("an", "bANana")}},
        {"three lines, one record",
         {"stock"},
         {"stock one", "nothing", "Stock two", "STOCK three"},
         3,
         {Record("stock", "STOCK one")}},
        {"two words on one line, word order",
         {"market", "stock"},
         {"Stock market news"},
         2,
         {Record("market", "stock MARKET news"), Record("stock", "STOCK MARKET news")}},
        {"line order before word order",
         {"alpha", "beta"},
         {"beta", "alpha beta"},
         3,
         {Record("beta", "BETA"), Record("alpha", "ALPHA beta")}},
        {"capitals hide the text from a later word",
         {"stock", "stock market"},
         {"Stock Market news"},
         1,
         {Record("stock", "STOCK market news")}},
        {"phrase broken across lines", {"stock market"}, {"stock", "market"}, 0, {}},
        {"empty word: first line", {""}, {"first", "second"}, 2, {Record("", "first")}},
        {"letters beyond ASCII",
         {"caf\xc3\xa9", "\xd0\xb6\xd1\x83\xd0\xba"},
         {"CAF\xc3\x89 au lait", "\xd0\x91\xd0\xbe\xd0\xbb\xd1\x8c\xd1\x88\xd0\xbe\xd0\xb9 "
                                 "\xd0\x96\xd0\xa3\xd0\x9a"},
         2,
         {Record("caf\xc3\xa9", "CAF\xc3\x89 au lait"),
          Record("\xd0\xb6\xd1\x83\xd0\xba",
                 "\xd0\xb1\xd0\xbe\xd0\xbb\xd1\x8c\xd1\x88\xd0\xbe\xd0\xb9 "
                 "\xd0\x96\xd0\xa3\xd0\x9a")}},
        // Matching sees the page's bytes; the record shows U+FFFD for each invalid one.
        {"invalid bytes stay",
         {"ok"},
         {"\xff OK \xc3"},
         1,
         {Record("ok", "\xef\xbf\xbd OK \xef\xbf\xbd")}},
        // The capital of é ends in the byte 0x89, so the capitals of a record can bring to
        // light a later word with a broken start that the lower-case line did not hold.
        {"capitals reveal a broken word",
         {"\xc3\xa9", "\x89xyz"},
         {"\xc3\xa9xyz"},
         2,
         {Record("\xc3\xa9", "\xc3\x89xyz"), utf8::MakeValid(Record("\x89xyz", "\xc3\x89XYZ"))}},
        {"word spelt as entered at the front", {"StOcK"}, {"stock"}, 1, {Record("StOcK", "STOCK")}},
        {"ß has no capital",
         {"stra\xc3\x9f"
          "e"},
         {"G\xc3\xbcrzenichstra\xc3\x9f"
          "e 1"},
         1,
         {Record("stra\xc3\x9f"
                 "e",
                 "g\xc3\xbcrzenichSTRA\xc3\x9f"
                 "E 1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.ClearMatches();
        // The cases share site 0 and several have "stock" as their first word. Without clearing
        // the marks, a later case would beep but add no record.
        reported.Clear();
        SetWords(c.words);
        const Download d = Fetch(c.lines);
        // Audible alert is on here, so a beep and a result of 1 go together; with the alert off,
        // the beep count would say nothing about the result.
        EXPECT_EQ(d.result, c.beeps > 0 ? 1 : 0);
        EXPECT_EQ(d.beeps, c.beeps);
        EXPECT_EQ(d.records, c.records);
    }
}

TEST_F(PageTextTest, ARecordedWordBeepsAgainButIsNotRecordedAgain) {
    SetWords({"stock"});
    const Lines page = {"stock", "Stock", "STOCK"};
    const Download first = Fetch(page);
    EXPECT_EQ(first.beeps, 3);
    EXPECT_EQ(first.records.size(), 1u);
    const Download second = Fetch(page);
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.beeps, 3);
    EXPECT_TRUE(second.records.empty());

    // The matches in doc are left in place, so it is clearing the marks alone that lets the word
    // be recorded again. Fetch counts from the old end of the list and still sees one new record.
    reported.Clear(); // a new run
    EXPECT_EQ(Fetch(page).records.size(), 1u);
}

// On the first download, recording "stock" turns the line into "STOCK market news", where the
// lower-case phrase is no longer found. On the second, "stock" is already recorded and leaves the
// line in small letters, so the phrase is found and gets its own record.
TEST_F(PageTextTest, AWordHiddenByCapitalsIsRecordedOnTheNextDownload) {
    SetWords({"stock", "stock market"});
    EXPECT_EQ(Fetch({"Stock Market news"}).records, Lines{Record("stock", "STOCK market news")});
    EXPECT_EQ(Fetch({"Stock Market news"}).records,
              Lines{Record("stock market", "STOCK MARKET news")});
}

TEST_F(PageTextTest, EachSiteHasItsOwnRecords) {
    SetWords({"stock"});
    const std::string other = "http://example.org/other";
    // Marks the word for site 0. The next fetch uses site 1 and must still record it, and the one
    // after that shows that site 1 then has a mark of its own.
    EXPECT_EQ(Fetch({"stock"}, 0).records.size(), 1u);
    EXPECT_EQ(Fetch({"stock"}, 1, other).records, Lines{Record("stock", "STOCK", other)});
    EXPECT_TRUE(Fetch({"stock"}, 1, other).records.empty());
}

TEST_F(PageTextTest, AudibleAlertOffRecordsWithoutBeeps) {
    SetWords({"stock"});
    // Silences the callback only: the word is still found on both lines and recorded once.
    doc.SetAudibleAlert(0);
    const Download d = Fetch({"stock", "stock"});
    EXPECT_EQ(d.beeps, 0);
    EXPECT_EQ(d.records.size(), 1u);
}

TEST_F(PageTextTest, PositionsOutsideTheTableAreFoundButNeverRecorded) {
    // One word more than the table holds puts "stock" at index kMaxWords, the first position
    // outside it. The filler "zzz" does not occur on the page, so the single beep can only come
    // from that last word.
    Lines words(ReportedOncePerRun::kMaxWords + 1, "zzz");
    words.back() = "stock";
    SetWords(words);
    Download d = Fetch({"stock"}, 0);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(d.beeps, 1);
    EXPECT_TRUE(d.records.empty());

    SetWords({"stock"});
    // The indexes just outside both ends of the site range. The word is now at position 0, so the
    // site alone keeps it from being recorded; the last check uses the highest valid site and does
    // get a record.
    for (const int site : {ReportedOncePerRun::kMaxSites, -1}) {
        d = Fetch({"stock"}, site);
        EXPECT_EQ(d.beeps, 1);
        EXPECT_TRUE(d.records.empty());
    }
    EXPECT_EQ(Fetch({"stock"}, ReportedOncePerRun::kMaxSites - 1).records.size(), 1u);
}

// A line too long for a record is shown around the found text, cut on characters, with a
// mark where it was cut, in at most the document's 1000 bytes.
TEST_F(PageTextTest, ALongLineIsShownAroundTheFoundText) {
    const std::string mark = "\xe2\x80\xa6";
    const std::string prefix = Record("stock", "");
    // Bytes left for the found word and its surroundings. The prefix is 67 bytes and two marks
    // take 6, so with a limit of 1000 this is 927. Space for both marks is set aside even when
    // only one is needed, so a line cut on one side gives a record of 997 bytes.
    const std::size_t room = CWexDoc::kMaxMatchLength - prefix.size() - 2 * mark.size();
    const std::string x(3000, 'x');
    const std::string e = "\xc3\xa9"; // two bytes, so that a cut may fall inside one
    struct Case {
        const char* name;
        std::string line;
        std::string shown; // after the prefix
    };
    // The first case fills the limit exactly: "stock " is 6 bytes, as many as the two marks, so 67
    // + 6 + 927 = 1000 and nothing is cut. In the middle of a line, the 922 bytes beside the word
    // are split into 461 on each side. The broken bytes at the far ends fall outside the shown
    // part and must not change it.
    const std::vector<Case> cases = {
        {"fits", "stock " + std::string(room, 'x'), "STOCK " + std::string(room, 'x')},
        {"at the start", "stock" + x, "STOCK" + x.substr(0, room - 5) + mark},
        {"at the end", x + "stock", mark + x.substr(0, room - 5) + "STOCK"},
        {"in the middle", x + "stock" + x,
         mark + x.substr(0, (room - 5) / 2) + "STOCK" + x.substr(0, room - 5 - (room - 5) / 2) +
             mark},
        {"invalid bytes far from the found text", "\xff" + x + "stock" + x + "\xfe",
         mark + x.substr(0, (room - 5) / 2) + "STOCK" + x.substr(0, room - 5 - (room - 5) / 2) +
             mark},
        {"cut on characters",
         [&] {
             std::string l;
             for (int i = 0; i < 1500; ++i)
                 l += e;
             return l + "stock" + l;
         }(),
         [&] {
             // Before the found text: (room - 5) / 2 bytes, odd, so one byte less; after it
             // the rest, cut down to whole characters.
             const std::size_t before = (room - 5) / 2 / 2 * 2;
             // With a room of 927 both sides get 461 bytes, and rounding down to whole two-byte
             // letters leaves 460, or 230 letters on each side.
             const std::size_t after = (room - 5 - (room - 5) / 2) / 2 * 2;
             std::string s = mark;
             for (std::size_t i = 0; i < before / 2; ++i)
                 s += e;
             s += "STOCK";
             for (std::size_t i = 0; i < after / 2; ++i)
                 s += e;
             return s + mark;
         }()},
    };
    SetWords({"stock"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same word and site come back in each case, so without this the second case would
        // have no record and the ASSERT below would end the test.
        reported.Clear();
        doc.ClearMatches();
        const Download d = Fetch({c.line});
        ASSERT_EQ(d.records.size(), 1u);
        EXPECT_LE(d.records[0].size(), CWexDoc::kMaxMatchLength);
        EXPECT_EQ(d.records[0], prefix + c.shown);
    }
}

// The minified page of one long line: every record shows its own word.
TEST_F(PageTextTest, EveryRecordOfALongLineShowsItsWord) {
    Lines words;
    std::string line;
    for (int w = 0; w < 12; ++w) {
        // The closing "x" keeps one word from being found inside another: "word1" would also match
        // in "word10x", but "word1x" does not.
        words.push_back("word" + std::to_string(w) + "x");
        // The 7000 letters between words are far more than a record can hold, so one excerpt
        // cannot show two words and a cut made for one word cannot serve the next.
        line += std::string(7000, 'a') + words.back();
    }
    SetWords(words);
    const Download d = Fetch({line});
    ASSERT_EQ(d.records.size(), words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        SCOPED_TRACE(words[w]);
        // The record's prefix has the word in small letters as entered, so the capitals can only
        // come from the shown part of the line.
        EXPECT_NE(d.records[w].find(CaseFold::Upper(words[w])), std::string::npos);
        EXPECT_LE(d.records[w].size(), CWexDoc::kMaxMatchLength);
    }
}

TEST_F(PageTextTest, LinesAreKeptInOrder) {
    text.AddLine("one");
    text.AddLine("");
    text.AddLine("three");
    EXPECT_EQ(text.GetLineCount(), 3);
    EXPECT_EQ(text.GetLine(0), "one");
    EXPECT_EQ(text.GetLine(1), "");
    EXPECT_EQ(text.GetLine(2), "three");
    // An index past the end or below zero gives an empty string, the same as the empty line at
    // index 1, so only GetLineCount tells the two apart.
    EXPECT_EQ(text.GetLine(3), "");
    EXPECT_EQ(text.GetLine(-1), "");
    text.RemoveAllLines();
    EXPECT_EQ(text.GetLineCount(), 0);
    EXPECT_EQ(Fetch({}).result, 0);
}

TEST(CaseFoldTest, FoldsEveryLetterWithACase) {
    // Each row holds the text, its lower-case form and its upper-case form. Bytes that are not
    // valid UTF-8, including an encoded surrogate, come back unchanged, while the letters around
    // them are still folded.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Stock Market 42!", "stock market 42!", "STOCK MARKET 42!"},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"}, // Été
        {"\xd0\x96\xd1\x83\xd0\x9a", "\xd0\xb6\xd1\x83\xd0\xba", "\xd0\x96\xd0\xa3\xd0\x9a"}, // ЖуК
        {"\xce\xa3\xcf\x83", "\xcf\x83\xcf\x83", "\xce\xa3\xce\xa3"}, // Σσ
        {"a\xffZ\xc3", "a\xffz\xc3", "A\xffZ\xc3"},                   // invalid
        {"\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80"},             // surrogate
    };
    for (const auto& [text, lower, upper] : cases) {
        EXPECT_EQ(CaseFold::Lower(text), lower) << text;
        EXPECT_EQ(CaseFold::Upper(text), upper) << text;
    }
}

// Random lines and words over a small alphabet of letters with and without case, ASCII and
// not, and broken bytes, over several downloads of several sites: FindMatches must give the
// reference's records, beeps and results every time.
TEST_F(PageTextTest, AgreesWithTheReference) {
    // Besides plain pairs, this has letters whose other case differs in length in UTF-8: the
    // Kelvin sign \xe2\x84\xaa takes three bytes and its small letter k one. Single broken bytes
    // can also land next to any letter.
    const std::vector<std::string> alphabet = {
        "a",        "A",        "b",        "B",        " ", "\xc3\xa9", "\xc3\x89",     "\xd0\xb6",
        "\xd0\x96", "\xc3\x9f", "\xc4\xb0", "\xc4\xb1", "i", "I",        "\xe2\x84\xaa", "k",
        "\xff",     "\x80"};
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other values with another one. All draws come from this one generator, so adding or
    // moving a draw changes all the cases after it.
    std::mt19937 random(20240611);
    // Joins 0 to longest pieces of the alphabet, counted in pieces and not bytes. Empty words and
    // empty lines therefore occur, and short words make hits frequent.
    const auto pick = [&](int longest) {
        std::string s;
        const int n = std::uniform_int_distribution<int>(0, longest)(random);
        for (int i = 0; i < n; ++i)
            s += alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                     alphabet.size() - 1)(random)];
        return s;
    };
    std::size_t recordsCompared = 0;
    for (int run = 0; run < 40; ++run) {
        doc.ClearMatches();
        reported.Clear();
        // Built anew for each run, just as doc and reported are cleared, so both sides start with
        // nothing recorded and then go through the same six downloads.
        ReferenceMatcher reference;
        Lines words;
        for (int w = std::uniform_int_distribution<int>(1, 6)(random); w > 0; --w)
            words.push_back(pick(3));
        SetWords(words);
        for (int download = 0; download < 6; ++download) {
            // Visits sites 0, 1, 2 and then the same three again, so the second visit meets words
            // already recorded for that site.
            const int site = download % 3;
            Lines lines;
            for (int l = std::uniform_int_distribution<int>(0, 8)(random); l > 0; --l)
                lines.push_back(pick(12));
            const ReferenceOutcome expected =
                reference.FindMatches(lines, words, site, kAddress, true);
            const Download actual = Fetch(lines, site);
            // Stops at the first difference, since the two sides could disagree on later downloads
            // merely because of it.
            ASSERT_EQ(actual.result, expected.result) << "run " << run;
            ASSERT_EQ(actual.beeps, expected.beeps) << "run " << run;
            ASSERT_EQ(actual.records, expected.records) << "run " << run;
            recordsCompared += expected.records.size();
        }
    }
    EXPECT_GT(recordsCompared, 100u); // the cases must really hit
}

} // namespace

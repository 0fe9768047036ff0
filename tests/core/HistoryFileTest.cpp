// SPDX-License-Identifier: Apache-2.0
// The history file: its line format, its times, its rotation and the "seen before" lookup.

#include "core/HistoryFile.h"
#include "core/HistoryEntry.h"
#include "core/IsoTime.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs with the process's time zone set to `zone` (POSIX TZ form), then puts it back.
class ZoneScope {
public:
    // The old value is copied before setenv, because the pointer from getenv may not survive a
    // change of the variable. tzset makes the C library take up the new zone.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which the destructor must tell from a TZ set to an empty
    // string: the first is removed again, the second is set again.
    std::optional<std::string> m_old;
};

// One hour ahead of UTC, two in summer; POSIX writes zones east of Greenwich with a minus. The
// rule spells out the changes in March and October, so the tests need no time zone database.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// 2024-05-01T12:03:07Z and 2024-01-15T12:00:00Z.
constexpr std::time_t kMay = 1714564987;
constexpr std::time_t kJanuary = 1705320000;

} // namespace

TEST(HistoryEntry, LineFormatReadsInAGrepAndASpreadsheet) {
    const HistoryEntry plain{"2024-05-01T14:03:07+02:00", "http://example.org/", "stock",
                             "stock found at http://example.org/ in the following html text: a "
                             "STOCK"};
    EXPECT_EQ(plain.ToLine(), "2024-05-01T14:03:07+02:00,http://example.org/,stock,stock found at "
                              "http://example.org/ in the following html text: a STOCK");

    // Commas and quotes are quoted the spreadsheet way; a stray line end becomes a blank.
    const HistoryEntry awkward{"2024-05-01T14:03:07+02:00", "http://example.org/?a=1,2",
                               "say \"hi\"", "say \"hi\" found, then\r\nmore"};
    // Quotes are doubled inside a quoted field, and the carriage return and the line feed become
    // one blank each, hence the two blanks before "more".
    EXPECT_EQ(awkward.ToLine(), "2024-05-01T14:03:07+02:00,\"http://example.org/?a=1,2\","
                                "\"say \"\"hi\"\"\",\"say \"\"hi\"\" found, then  more\"");

    // Line ends are lost in writing, so the entry read back equals this flattened copy and not the
    // original.
    HistoryEntry flattened = awkward;
    flattened.record = "say \"hi\" found, then  more";
    EXPECT_EQ(HistoryEntry::FromLine(awkward.ToLine()), flattened);
    // A line from a file with CRLF line ends still carries the carriage return; it must not end up
    // in the record.
    EXPECT_EQ(HistoryEntry::FromLine(plain.ToLine() + "\r"), plain);
    const HistoryEntry empty{"t", "", "", ""};
    EXPECT_EQ(HistoryEntry::FromLine(empty.ToLine()), empty);

    // Refused are an empty line, the header, three or five fields instead of four, a quote that is
    // never closed and text after a closing quote.
    for (const char* notAnEntry :
         {"", HistoryEntry::kHeader, "a,b,c", "a,b,c,d,e", "a,b,c,\"unclosed", "a,b,\"x\"y,d"})
        EXPECT_FALSE(HistoryEntry::FromLine(notAnEntry)) << notAnEntry;
}

TEST(IsoTime, LocalTimeWithItsOffset) {
    struct Case {
        const char* zone;
        std::time_t moment;
        const char* text;
    };
    // Half-hour offsets and offsets on both sides of UTC are covered. The sign turns round between
    // the columns: EST5 is five hours behind UTC and is written -05:00.
    const Case cases[] = {
        {kBerlin, kMay, "2024-05-01T14:03:07+02:00"},
        {kBerlin, kJanuary, "2024-01-15T13:00:00+01:00"},
        {"UTC0", kMay, "2024-05-01T12:03:07+00:00"},
        {"EST5", kJanuary, "2024-01-15T07:00:00-05:00"},
        {"IST-5:30", kMay, "2024-05-01T17:33:07+05:30"},
        {"NST3:30", kMay, "2024-05-01T08:33:07-03:30"},
    };
    for (const Case& c : cases) {
        const ZoneScope zone(c.zone);
        EXPECT_EQ(IsoTime::FormatLocal(c.moment), c.text) << c.zone;
        EXPECT_EQ(IsoTime::Parse(c.text), c.moment) << c.text;
    }
}

TEST(IsoTime, ParsesDatesTimesAndOffsets) {
    // Texts without an offset are read as local time, so the zone must be fixed for their expected
    // moments to hold.
    const ZoneScope zone(kBerlin);
    struct Case {
        const char* text;
        std::optional<std::int64_t> moment;
    };
    // In the date-only case, 14 * 3600 + 187 seconds is 14:03:07, the time of day taken off kMay.
    // A missing seconds part counts as 0, which makes 14:03 seven seconds earlier than kMay.
    const Case cases[] = {
        {"2024-05-01T12:03:07Z", kMay},
        {"2024-05-01 14:03:07+0200", kMay},
        {"2024-05-01T15:03:07+03", kMay},
        {"2024-05-01T14:03:07", kMay},          // local time
        {"2024-05-01", kMay - 14 * 3600 - 187}, // local midnight: 22:00 UTC the day before
        {"2024-05-01T14:03", kMay - 7},
        {"2024-02-29", 1709161200},
        {"2023-02-29", std::nullopt},
        {"2024-5-1", std::nullopt},
        {"2024-05-01T24:00", std::nullopt},
        {"2024-05-01T14:03:07+02:", std::nullopt},
        {"2024-05-01T14:03:07+0", std::nullopt},
        {"2024-05-01x", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsoTime::Parse(c.text), c.moment) << c.text;
}

TEST(HistoryFile, AppendsDatedLinesAndReadsThemBack) {
    TempDataDir dir;
    const ZoneScope zone(kBerlin);
    // Without a path it uses history.csv in the data directory, which is the temporary folder
    // here.
    HistoryFile history;
    EXPECT_EQ(history.Path(), dir.File("history.csv").string());
    ASSERT_TRUE(history.Append("http://a.example.org/", "stock", "stock found at a", kJanuary));
    ASSERT_TRUE(history.Append("http://b.example.org/", "bond", "bond found at b", kMay));
    EXPECT_EQ(dir.Read("history.csv"),
              "time,site,word,record\n"
              "2024-01-15T13:00:00+01:00,http://a.example.org/,stock,stock found at a\n"
              "2024-05-01T14:03:07+02:00,http://b.example.org/,bond,bond found at b\n");

    const std::vector<HistoryEntry> all = history.Read();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].word, "stock");
    EXPECT_EQ(all[1].site, "http://b.example.org/");
    // Since a date: local midnight of that day, compared as moments, whatever the offsets.
    const std::vector<HistoryEntry> since = history.Read(IsoTime::Parse("2024-05-01"));
    ASSERT_EQ(since.size(), 1u);
    EXPECT_EQ(since[0].word, "bond");
    // One second after the newest entry nothing is left, while the next line asks from exactly its
    // moment and still gets it: the limit is inclusive.
    EXPECT_EQ(history.Read(IsoTime::Parse("2024-05-01T14:03:08")).size(), 0u);
    EXPECT_EQ(history.Read(kMay).size(), 1u);
}

TEST(HistoryFile, RotatesAtItsSizeAndKeepsTheLastFiles) {
    TempDataDir dir;
    const std::string path = dir.File("history.csv").string();
    // About three lines a file, and two older files kept.
    HistoryFile history(path, 260, 2);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(history.Append("http://example.org/", "word",
                                   "record number " + std::to_string(100 + i), kMay + i));

    EXPECT_TRUE(fs::exists(dir.File("history.1.csv")));
    EXPECT_TRUE(fs::exists(dir.File("history.2.csv")));
    EXPECT_FALSE(fs::exists(dir.File("history.3.csv")));
    for (const char* name : {"history.csv", "history.1.csv", "history.2.csv"}) {
        EXPECT_LE(fs::file_size(dir.File(name)), 260u) << name;
        // rfind from position 0 can match only at the very start, so this shows that each file
        // begins with the header, rotated ones too.
        EXPECT_EQ(dir.Read(name).rfind("time,site,word,record\n", 0), 0u) << name;
    }
    // What is left is the newest run of records, oldest first, with nothing missing between.
    const std::vector<HistoryEntry> kept = history.Read();
    // Two full older files of three lines give the lower bound; fewer than 20 shows that old
    // records were really dropped.
    ASSERT_GE(kept.size(), 6u);
    ASSERT_LT(kept.size(), 20u);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].record, "record number " + std::to_string(120 - kept.size() + i));

    // A line longer than the whole limit still goes in, into a file of its own.
    ASSERT_TRUE(history.Append("s", "w", std::string(400, 'x'), kMay));
    EXPECT_EQ(history.Read().back().record, std::string(400, 'x'));
    // A new object on the same path reads as many entries, so the count does not depend on
    // anything held in memory.
    EXPECT_EQ(HistoryFile(path, 260, 2).Read().size(), history.Read().size());
}

TEST(HistoryFile, SeenBeforeAcrossRunsAndRotations) {
    TempDataDir dir;
    const std::string path = dir.File("history.csv").string();
    {
        HistoryFile first(path, 260, 1);
        // The comma makes the record a quoted field in the file, so a later match also shows that
        // quoting does not get in the way.
        EXPECT_FALSE(first.Seen("http://a.example.org/", "stock", "stock found, at a"));
        ASSERT_TRUE(first.Append("http://a.example.org/", "stock", "stock found, at a", kMay));
        EXPECT_TRUE(first.Seen("http://a.example.org/", "stock", "stock found, at a"));
    }
    // A later run reads what the earlier one kept: the same site, word and line.
    HistoryFile second(path, 260, 1);
    EXPECT_TRUE(second.Seen("http://a.example.org/", "stock", "stock found, at a"));
    // Another site, another case of the word or a longer record is enough to make a line new.
    EXPECT_FALSE(second.Seen("http://b.example.org/", "stock", "stock found, at a"));
    EXPECT_FALSE(second.Seen("http://a.example.org/", "Stock", "stock found, at a"));
    EXPECT_FALSE(second.Seen("http://a.example.org/", "stock", "stock found, at a and more"));

    // Once rotated out of the kept files, a line counts as new again.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(
            second.Append("http://c.example.org/", "w", "filler " + std::to_string(i), kMay));
    // Fresh objects must answer from the files. A filler line takes 59 bytes, so at most four fit
    // after the header, and the two files kept hold at most the last eight of the ten fillers.
    EXPECT_FALSE(
        HistoryFile(path, 260, 1).Seen("http://a.example.org/", "stock", "stock found, at a"));
    EXPECT_TRUE(HistoryFile(path, 260, 1).Seen("http://c.example.org/", "w", "filler 9"));
}

TEST(HistoryFile, AppendIntoAFolderThatCannotBeMadeSaysWhy) {
    TempDataDir dir;
    // A regular file stands where the folder would have to be. Unlike a missing permission, this
    // stops root as well.
    dir.Write("plain", "x");
    HistoryFile history(dir.File("plain/history.csv").string());
    std::string problem;
    EXPECT_FALSE(history.Append("s", "w", "r", kMay, &problem));
    EXPECT_NE(problem.find("plain/history.csv"), std::string::npos) << problem;
}

// Whoever can write the data directory cannot make the history append page text elsewhere:
// a link to nothing creates nothing, and another user's link to a file leaves it as it was.
TEST(HistoryFile, NeverWritesThroughAPlantedLink) {
    TempDataDir dir;
    fs::create_directories(dir.Path() / "elsewhere");
    const fs::path created = dir.Path() / "elsewhere" / "created";
    fs::create_symlink(created, dir.File("history.csv"));
    std::string problem;
    EXPECT_FALSE(
        HistoryFile(dir.File("history.csv").string()).Append("s", "w", "r", kMay, &problem));
    EXPECT_NE(problem.find("history.csv"), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(created));

    if (::geteuid() != 0)
        return; // only root can give a link away
    dir.Write("elsewhere/victim", "untouched\n");
    fs::remove(dir.File("history.csv"));
    fs::create_symlink(dir.Path() / "elsewhere" / "victim", dir.File("history.csv"));
    ASSERT_EQ(::lchown(dir.File("history.csv").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(
        HistoryFile(dir.File("history.csv").string()).Append("s", "w", "r", kMay, &problem));
    EXPECT_NE(problem.find("belongs to another user"), std::string::npos) << problem;
    EXPECT_EQ(dir.Read("elsewhere/victim"), "untouched\n");
}

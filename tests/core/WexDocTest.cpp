// SPDX-License-Identifier: Apache-2.0
#include "core/WexDoc.h"
#include "core/MonitorSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(WexDoc, ErrorListKeepsTheLatestTwenty) {
    CWexDoc doc;
    for (int i = 1; i <= 25; ++i)
        doc.RecordError("error " + std::to_string(i));
    ASSERT_EQ(doc.GetErrorCount(), 20);
    EXPECT_EQ(doc.GetError(0), "error 6");
    EXPECT_EQ(doc.GetError(19), "error 25");
}

TEST(WexDoc, TwoStepWritersRuleMatchesRecordError) {
    // The classic rule: ask the count, then AddError below 20 or AddErrorDropOldest at 20.
    CWexDoc doc;
    for (int i = 1; i <= 21; ++i) {
        const std::string text = "e" + std::to_string(i);
        if (doc.GetErrorCount() > 19)
            doc.AddErrorDropOldest(text);
        else
            EXPECT_EQ(doc.AddError(text), i - 1);
    }
    ASSERT_EQ(doc.GetErrorCount(), 20);
    EXPECT_EQ(doc.GetError(0), "e2");
    EXPECT_EQ(doc.GetError(19), "e21");
}

TEST(WexDoc, CountersWrapAfterTenThousand) {
    CWexDoc doc;
    doc.SetDownloadAttempts(9999);
    doc.SetDownloadErrors(9999);
    doc.IncrementDownloadAttempts();
    doc.IncrementDownloadErrors();
    EXPECT_EQ(doc.GetDownloadAttempts(), 10000);
    EXPECT_EQ(doc.GetDownloadErrors(), 10000);
    doc.IncrementDownloadAttempts();
    doc.IncrementDownloadErrors();
    EXPECT_EQ(doc.GetDownloadAttempts(), 0);
    EXPECT_EQ(doc.GetDownloadErrors(), 0);
}

struct CutCase {
    const char* name;
    std::string text;
    std::size_t expectedLength;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class MatchLength : public ::testing::TestWithParam<CutCase> {};

TEST_P(MatchLength, CutsAtThousandBytesOnACharacterBoundary) {
    CWexDoc doc;
    doc.AddMatch(GetParam().text);
    const std::string stored = doc.GetMatch(0);
    EXPECT_EQ(stored.size(), GetParam().expectedLength);
    EXPECT_EQ(stored, GetParam().text.substr(0, GetParam().expectedLength));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchLength,
    ::testing::Values(CutCase{"Exactly1000", std::string(1000, 'a'), 1000},
                      CutCase{"Ascii1001", std::string(1001, 'a'), 1000},
                      // "é" (2 bytes) at 999..1000 must not be split
                      CutCase{"TwoByteStraddles", std::string(999, 'a') + "\xC3\xA9" + "zz", 999},
                      // "€" (3 bytes) at 998..1000
                      CutCase{"ThreeByteStraddles", std::string(998, 'a') + "\xE2\x82\xAC" + "z",
                              998},
                      // a character that ends exactly at 1000 stays
                      CutCase{"EndsOnLimit", std::string(998, 'a') + "\xC3\xA9" + "z", 1000},
                      // stray continuation bytes become U+FFFD, which is not cut either
                      CutCase{"InvalidBytes", std::string(998, 'a') + "\x80\x80\x80\x80", 998}),
    [](const auto& p) { return p.param.name; });

TEST(WexDoc, IndexOutsideAListGivesEmptyText) {
    CWexDoc doc;
    EXPECT_EQ(doc.GetMatch(0), "");
    EXPECT_EQ(doc.GetError(-1), "");
    EXPECT_EQ(doc.GetWord(3), "");
    EXPECT_EQ(doc.GetCurrentSite(), "");
}

TEST(WexDoc, CurrentSiteWrapsPastTheEnd) {
    CWexDoc doc;
    for (const char* site :
         {"http://1.example.org", "http://2.example.org", "http://3.example.org"})
        doc.AddSite(site);
    doc.SetSiteIndex(2);
    EXPECT_EQ(doc.GetCurrentSite(), "http://3.example.org");
    EXPECT_EQ(doc.GetSiteIndex(), 2);
    doc.SetSiteIndex(3);
    EXPECT_EQ(doc.GetCurrentSite(), "http://1.example.org");
    EXPECT_EQ(doc.GetSiteIndex(), 0);
}

TEST(WexDoc, AudibleAlertStartsOn) {
    CWexDoc doc;
    EXPECT_EQ(doc.GetAudibleAlert(), 1);
    doc.SetAudibleAlert(0);
    EXPECT_EQ(doc.GetAudibleAlert(), 0);
}

// Run under ThreadSanitizer to check the locking, not only the cap.
TEST(WexDoc, ConcurrentWritersNeverPassTheCap) {
    CWexDoc doc;
    MonitorSignals signals;
    signals.SetSearching(1);
    auto writer = [&](const char* who) {
        for (int i = 0; i < 2000; ++i) {
            doc.RecordError(std::string(who) + std::to_string(i));
            doc.AddMatch(who);
            doc.IncrementDownloadErrors();
            EXPECT_LE(doc.GetErrorCount(), 20);
        }
    };
    std::thread worker(writer, "worker ");
    std::thread mailer(writer, "mail ");
    for (int i = 0; i < 2000; ++i) {
        (void)doc.GetError(i % 20);
        (void)signals.IsSearching();
    }
    worker.join();
    mailer.join();
    EXPECT_EQ(doc.GetErrorCount(), 20);
    EXPECT_EQ(doc.GetMatchCount(), 4000);
    EXPECT_EQ(doc.GetDownloadErrors(), 4000);
}

// Two threads write errors while a reader takes the new ones now and then: every message is
// taken exactly once, in order, unless the list had to drop it for the cap before the reader
// came, and a cleared list gives nothing twice.
TEST(WexDoc, NewEntriesAreTakenOnceEach) {
    CWexDoc doc;
    std::uint64_t seen = 0;
    doc.RecordError("e0");
    doc.RecordError("e1");
    const std::uint64_t whenAsked = doc.ErrorsAdded(); // a request that came before e2
    doc.RecordError("e2");
    EXPECT_EQ(doc.TakeNewErrors(seen, whenAsked), (std::vector<std::string>{"e0", "e1"}));
    EXPECT_EQ(doc.TakeNewErrors(seen, whenAsked), std::vector<std::string>{});
    EXPECT_EQ(doc.TakeNewErrors(seen), (std::vector<std::string>{"e2"}));
    EXPECT_TRUE(doc.TakeNewErrors(seen).empty());
    for (int i = 3; i < 30; ++i) // past the cap: the first seven of these are gone
        doc.RecordError("e" + std::to_string(i));
    const std::vector<std::string> kept = doc.TakeNewErrors(seen);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front(), "e10");
    EXPECT_EQ(kept.back(), "e29");
    doc.RecordError("e30"); // at the cap, the count stays 20 but the entry is new
    EXPECT_EQ(doc.TakeNewErrors(seen), (std::vector<std::string>{"e30"}));
    doc.ClearErrors();
    EXPECT_TRUE(doc.TakeNewErrors(seen).empty());
    doc.RecordError("after");
    EXPECT_EQ(doc.TakeNewErrors(seen), (std::vector<std::string>{"after"}));

    std::uint64_t records = 0;
    doc.AddMatch("old");
    EXPECT_EQ(doc.TakeNewMatches(records), (std::vector<std::string>{"old"}));
    doc.ClearMatches(); // a new run
    doc.AddMatch("new");
    EXPECT_EQ(doc.TakeNewMatches(records), (std::vector<std::string>{"new"}));

    CWexDoc shared;
    std::uint64_t reader = 0;
    std::vector<std::string> taken;
    auto writer = [&](const char* who) {
        for (int i = 0; i < 500; ++i)
            shared.AddMatch(std::string(who) + std::to_string(i));
    };
    std::thread worker(writer, "w");
    std::thread mailer(writer, "m");
    while (taken.size() < 1000) {
        for (std::string& record : shared.TakeNewMatches(reader))
            taken.push_back(std::move(record));
    }
    worker.join();
    mailer.join();
    EXPECT_TRUE(shared.TakeNewMatches(reader).empty());
    std::vector<std::string> all;
    for (int i = 0; i < shared.GetMatchCount(); ++i)
        all.push_back(shared.GetMatch(i));
    EXPECT_EQ(taken, all);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
#include "engine/run/SiteTurns.h"
#include "engine/fetch/RetryAfter.h"

#include <gtest/gtest.h>

namespace {

constexpr std::time_t kNow = 1798977600; // 2027-01-03T12:00:00Z
constexpr const char* kSite = "http://127.0.0.1/page";

} // namespace

// Seconds, and the three date forms of HTTP; anything else names no moment.
TEST(RetryAfter, ReadsSecondsAndDates) {
    const struct {
        const char* value;
        std::optional<std::time_t> until;
    } cases[] = {
        {"120", kNow + 120},
        {"0", kNow},
        {"99999999999999999999", kNow + INT32_MAX},
        {"Sun, 03 Jan 2027 13:00:00 GMT", kNow + 3600},
        {"Sunday, 03-Jan-27 13:00:00 GMT", kNow + 3600},
        {"Sun Jan  3 13:00:00 2027", kNow + 3600},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryAfter::Until(c.value, kNow), c.until) << c.value;
}

// The turns a site skips after answers that ask it to wait, and what ends a skip.
TEST(SiteTurns, BacksOffAndFollowsRetryAfter) {
    SiteTurns turns({});
    // Without Retry-After: 1, then 2, then 4 turns.
    std::vector<bool> skipped;
    for (int turn = 0; turn < 10; ++turn) {
        const bool skips = turns.Skips(kSite, kNow);
        skipped.push_back(skips);
        if (!skips)
            turns.Answered(kSite, 429, {}, false, {}, kNow);
    }
    EXPECT_EQ(skipped,
              (std::vector<bool>{false, true, false, true, true, false, true, true, true, true}));
    // An hour ends any back-off; a good answer ends the doubling.
    EXPECT_FALSE(turns.Skips(kSite, kNow + SiteTurns::kLongestBackOff));
    turns.Answered(kSite, 200, {}, false, {}, kNow);
    turns.Answered(kSite, 503, {}, false, {}, kNow);
    EXPECT_TRUE(turns.Skips(kSite, kNow));
    EXPECT_FALSE(turns.Skips(kSite, kNow));

    // With Retry-After: one entry that says until when, and no turn before then, at most a day.
    const SiteTurns::Verdict verdict = turns.Answered(kSite, 429, "60", false, {}, kNow);
    EXPECT_TRUE(verdict.replacesStatusEntry);
    EXPECT_NE(verdict.entry.find("HTTP 429 Too Many Requests - http://127.0.0.1/page - not read "
                                 "again before "),
              std::string::npos);
    EXPECT_TRUE(turns.Skips(kSite, kNow + 59));
    EXPECT_FALSE(turns.Skips(kSite, kNow + 60));
    turns.Answered(kSite, 429, "9999999", false, {}, kNow);
    EXPECT_TRUE(turns.Skips(kSite, kNow + SiteTurns::kLongestRetryAfter - 1));
    EXPECT_FALSE(turns.Skips(kSite, kNow + SiteTurns::kLongestRetryAfter));
    // Another site is not held back.
    EXPECT_FALSE(turns.Skips("http://127.0.0.1/other", kNow));
}

TEST(SiteTurns, KnowsASignInAddress) {
    for (const char* address :
         {"https://example.org/login?next=/a", "https://example.org/users/sign_in",
          "https://example.org/SignIn", "https://example.org/auth/realms/x",
          "https://example.org/session/new"})
        EXPECT_TRUE(SiteTurns::LooksLikeSignIn(address)) << address;
    for (const char* address :
         {"https://login.example.org/", "https://example.org/blog/author", "https://example.org/"})
        EXPECT_FALSE(SiteTurns::LooksLikeSignIn(address)) << address;
}

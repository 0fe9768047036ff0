// SPDX-License-Identifier: Apache-2.0
// Where the found text stands in a record: the alert channels cut the line around it, so the
// place must hold however the record was cut, and for words that A to Z folding cannot find
// again (other letters, patterns).
#include "engine/match/MatchRecord.h"

#include "core/Limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string before;
    std::string found; // in capitals, as the working copy has it
    std::string after;
};

TEST(MatchRecord, TellsWhereTheFoundTextStandsHoweverTheLineIsCut) {
    const std::string longText(3 * Limits::kMaxMatchLength, 'x');
    const Case cases[] = {
        {"a short line", "the weather is ", "SUNNY", " today"},
        {"a letter outside A to Z", "l'", "\xc3\x89T\xc3\x89", " est chaud"},
        {"the hit far into a long line", longText, "\xc3\x89T\xc3\x89", " and more"},
        {"the hit early in a long line", "at ", "MARKET", longText},
        {"the hit in the middle of a very long line", longText + longText, "STOCK",
         longText + longText},
        {"invalid bytes before the hit", "\xff\xfe broken ", "WORD", " end"},
        {"a pattern's text", "price: ", "42 EUR", " only"},
    };
    for (const Case& c : cases) {
        const std::string work = c.before + c.found + c.after;
        std::size_t lineAt = 0;
        std::size_t hitAt = 0;
        const std::string record = MatchRecord::Make(
            "word", "http://127.0.0.1/", work, c.before.size(), c.found.size(), &lineAt, &hitAt);
        ASSERT_LE(lineAt, hitAt) << c.name;
        ASSERT_LE(hitAt + c.found.size(), record.size()) << c.name;
        EXPECT_EQ(record.substr(hitAt, c.found.size()), c.found) << c.name;
        EXPECT_LE(record.size(), Limits::kMaxMatchLength + 8) << c.name;
    }
}

} // namespace

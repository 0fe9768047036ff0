// SPDX-License-Identifier: Apache-2.0
// The options of single words through the matcher: whole words (by Unicode's categories),
// regular expressions (case ignored by Unicode's rules, bounded, a bad pattern left out) and
// excluding phrases, beside plain words whose places in the list stay theirs.
#include "engine/match/WordRules.h"

#include "core/WexDoc.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Search gives this address to the sink and Record puts it into the expected text, so the two
// agree only while both use this constant.
const std::string kAddress = "http://example.org/news";

// The caller writes the line as the record shows it, with the match already in capitals: for "ram"
// in "dramatic" it passes "dRAMatic".
std::string Record(const std::string& word, const std::string& line) {
    return word + " found at " + kAddress + " in the following html text: " + line;
}

struct Outcome {
    Lines records;
    Lines problems;
};

// Runs one page through the matcher with a new document, rules and once-per-run state, so no case
// sees what an earlier one reported. The sink writes the matches into the document, and they are
// read back from there.
Outcome Search(const std::vector<std::pair<std::string, WordOption>>& words, const Lines& lines) {
    CWexDoc doc;
    std::vector<std::string> texts;
    std::vector<WordOption> options;
    // The document's words, the texts and the options are filled in step, so one index means the
    // same word in all three.
    for (const auto& [word, option] : words) {
        doc.AddWord(word);
        texts.push_back(word);
        options.push_back(option);
    }
    // FindMatches gets an empty beep callback below, so the alert is turned off.
    doc.SetAudibleAlert(0);
    const WordRules rules(texts, options);
    CPageText page;
    for (const std::string& line : lines)
        page.AddLine(line);
    ReportedOncePerRun reported;
    RecordSink sink(doc, kAddress, reported);
    page.FindMatches(doc, sink, {}, {}, &rules);
    Outcome out;
    for (int i = 0; i < doc.GetMatchCount(); ++i)
        out.records.push_back(doc.GetMatch(i));
    out.problems = rules.Problems();
    return out;
}

TEST(WordRulesTest, EachOptionMatchesByItsRule) {
    using O = WordOption;
    const struct Case {
        const char* name;
        std::vector<std::pair<std::string, WordOption>> words;
        // One page, its lines searched in this order. A word found on one line is not expected
        // again from a later one: "cat-food" gives the record for cat, and "the cat" adds none.
        Lines lines;
        // In the order found: by line first, then by place in the word list. With stock, pri[cz]e
        // and up, the line "Price up" gives the second and third words before the line "stock"
        // gives the first. Capitals add up within a line, so the record for up reads "PRICE UP".
        Lines records;
    } cases[] = {
        {"a plain word is found inside another",
         {{"ram", O::None}},
         {"dramatic"},
         {Record("ram", "dRAMatic")}},
        {"a whole word is not", {{"ram", O::Whole}}, {"dramatic", "ramp", "a_ram"}, {}},
        {"a whole word further along the same line",
         {{"ram", O::Whole}},
         {"dramatic RAM prices"},
         {Record("ram", "dramatic RAM prices")}},
        {"punctuation and the line's ends are boundaries",
         {{"cat", O::Whole}},
         {"cat-food", "the cat"},
         {Record("cat", "CAT-food")}},
        {"letters beyond ASCII are letters",
         {{"\xc3\x89T\xc3\x89", O::Whole}},                         // ÉTÉ
         {"les \xc3\xa9t\xc3\xa9s", "l'\xc3\xa9t\xc3\xa9 dernier"}, // étés, l'été
         {Record("\xc3\x89T\xc3\x89", "l'\xc3\x89T\xc3\x89 dernier")}},
        {"digits of other scripts are digits",
         {{"7", O::Whole}},
         {"\xd9\xa3"
          "7",
          "room 7"},
         {Record("7", "room 7")}},
        {"a pattern, its match in capitals",
         {{"colou?r", O::Regex}},
         {"no hue", "The Colour red"},
         {Record("colou?r", "the COLOUR red")}},
        {"a pattern ignores case by Unicode's rules",
         {{"\xc3\xbc"
           "ber\\w+",
           O::Regex}}, // über\w+
         {"\xc3\x9c"
          "BERALL"}, // ÜBERALL
         {Record("\xc3\xbc"
                 "ber\\w+",
                 "\xc3\x9c"
                 "BERALL")}},
        {"a pattern beside plain words keeps each word's place",
         {{"stock", O::None}, {"pri[cz]e", O::Regex}, {"up", O::None}},
         {"Price up", "stock"},
         {Record("pri[cz]e", "PRICE up"), Record("up", "PRICE UP"), Record("stock", "STOCK")}},
        {"a runaway pattern gives up, the line goes on",
         {{"(a+)+$", O::Regex}, {"b", O::None}},
         {std::string(40, 'a') + "b"},
         {Record("b", std::string(40, 'a') + "B")}},
        {"an excluding phrase keeps its lines from every word",
         {{"widget", O::None}, {"out of stock", O::Exclude}},
         {"Widget X - Out of Stock", "Widget Y in stock"},
         {Record("widget", "WIDGET y in stock")}},
        {"an excluding phrase earlier in the list too",
         {{"sold out", O::Exclude}, {"widget", O::None}},
         {"widget: sold out", "widget"},
         {Record("widget", "WIDGET")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Search(c.words, c.lines);
        EXPECT_EQ(out.records, c.records);
        // Holds for the runaway pattern too: giving up on a line while matching makes no entry.
        EXPECT_TRUE(out.problems.empty());
    }
}

// The page line holds the bad pattern's own characters, so searching for it as plain text instead
// would give a second record.
TEST(WordRulesTest, APatternThatDoesNotCompileIsLeftOutWithAnEntry) {
    const Outcome out =
        Search({{"(unclosed", WordOption::Regex}, {"fine", WordOption::None}}, {"fine (unclosed"});
    EXPECT_EQ(out.records, Lines{Record("fine", "FINE (unclosed")});
    // Stops the test here if there is no entry, since the checks below read the first one.
    ASSERT_EQ(out.problems.size(), 1u);
    // rfind from position 0 tests how the entry starts. Only its start and its closing words are
    // compared, which leaves the reason in the parentheses free to vary.
    EXPECT_EQ(out.problems[0].rfind("The search word (unclosed is not a regular expression (", 0),
              0u)
        << out.problems[0];
    EXPECT_NE(out.problems[0].find("); it is not searched for"), std::string::npos);
}

} // namespace

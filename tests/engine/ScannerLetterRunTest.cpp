// SPDX-License-Identifier: Apache-2.0
// Every scanner on lines of one letter repeated, with a word near the line's end: a run this
// long is where a scanner's skipping and its block ends show, and the word must be found
// whatever the run's length, the word's distance from the end and the size of the list.
#include "core/WexDoc.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Choice = CPageText::ScannerChoice;

TEST(ScannerLetterRun, AWordNearTheEndOfALongRunIsFoundByEveryScanner) {
    const std::vector<std::string> words = {"StockMarket", "other", "third", "fourth"};
    const std::size_t runs[] = {64, 4000, 65536, 99990, 100000, 100003, 131072, 250000};
    const std::size_t distances[] = {0, 1, 7, 15, 16, 19, 20, 33, 64};
    const char letters[] = {'x', 'k', 's'};
    for (const Choice choice : {Choice::Literal, Choice::Keyed, Choice::Lowered}) {
        for (std::size_t count = 1; count <= words.size(); ++count) {
            CWexDoc doc;
            for (std::size_t w = 0; w < count; ++w)
                doc.AddWord(words[w]);
            CPageText text;
            text.SetScannerChoice(choice);
            for (const char letter : letters) {
                for (const std::size_t run : runs) {
                    for (const std::size_t distance : distances) {
                        std::string line(run, letter);
                        line.insert(line.size() - distance, "stockmarket");
                        text.RemoveAllLines();
                        text.AddLine(line);
                        ReportedOncePerRun reported;
                        RecordSink sink(doc, "http://example.org/", reported);
                        EXPECT_EQ(text.FindMatches(doc, sink, [] {}), 1)
                            << "scanner " << static_cast<int>(choice) << ", " << count << " words, "
                            << run << " of " << letter << ", " << distance << " from the end";
                    }
                }
            }
        }
    }
}

} // namespace

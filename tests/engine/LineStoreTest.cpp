// SPDX-License-Identifier: Apache-2.0
// The compact line store: lines built from parts, the open line, lengths of every size, and
// access by index and in order agreeing past many checkpoints.
#include "engine/text/LineStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> InOrder(const LineStore& store) {
    std::vector<std::string> lines;
    LineStore::Reader reader(store);
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> ByIndex(const LineStore& store) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < store.LineCount(); ++i)
        lines.emplace_back(store.Line(i));
    return lines;
}

TEST(LineStore, LinesOfEveryLengthComeBackByIndexAndInOrder) {
    LineStore store;
    std::vector<std::string> expected;
    // Lengths around each width of the stored length, and enough lines for many checkpoints.
    const std::size_t lengths[] = {0, 1, 127, 128, 129, 16383, 16384, 70000, 5};
    for (int round = 0; round < 30; ++round) {
        for (const std::size_t length : lengths) {
            std::string line(length, static_cast<char>('a' + expected.size() % 26));
            if (!line.empty())
                line.back() = '\0'; // any byte, NUL included
            store.AddLine(line);
            expected.push_back(line);
        }
    }
    ASSERT_EQ(store.LineCount(), expected.size());
    EXPECT_EQ(ByIndex(store), expected);
    EXPECT_EQ(InOrder(store), expected);

    store.Clear();
    EXPECT_EQ(store.LineCount(), 0u);
    EXPECT_TRUE(InOrder(store).empty());
}

TEST(LineStore, PartsMakeOneLineUntilItIsEnded) {
    LineStore store;
    store.Append("Prices on the Sto");
    store.Append("");
    store.Append("ck Market");
    EXPECT_TRUE(store.HasOpenLine());
    EXPECT_EQ(store.LineCount(), 0u); // the open line is not counted
    store.EndLine();
    store.EndLine(); // nothing open: an empty line
    store.Append("");
    store.EndLine(); // opened by an empty part: an empty line as well
    store.Append("cut off");
    store.DropOpenLine();
    store.Append("last");
    store.EndLine();
    EXPECT_FALSE(store.HasOpenLine());
    EXPECT_EQ(InOrder(store),
              (std::vector<std::string>{"Prices on the Stock Market", "", "", "last"}));
}

TEST(ByteBuffer, AMovedFromBufferIsEmptyAndUsable) {
    const auto check = [](ByteBuffer& from, const ByteBuffer& to) {
        EXPECT_EQ(std::string(to.Data(), to.Size()), "page");
        EXPECT_TRUE(from.IsEmpty());
        EXPECT_EQ(from.Size(), 0u);
        from.Append("again", 5);
        EXPECT_EQ(std::string(from.Data(), from.Size()), "again");
    };
    ByteBuffer constructedFrom;
    constructedFrom.Append("page", 4);
    const ByteBuffer constructed(std::move(constructedFrom));
    check(constructedFrom, constructed);

    ByteBuffer assignedFrom;
    assignedFrom.Append("page", 4);
    ByteBuffer assigned;
    assigned.Append("old", 3);
    assigned = std::move(assignedFrom);
    check(assignedFrom, assigned);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// The charset converter on its own: how much text it may make, and that it stops when asked.
#include "CharsetConverter.h"

#include <gtest/gtest.h>

namespace {

TEST(CharsetConverterTest, OutputStaysWithinTheRoomAndNeverCutsACharacter) {
    CharsetConverter converter("windows-1252");
    ASSERT_TRUE(converter.IsConverting());
    std::string out;
    // Ten euro signs are 30 bytes of UTF-8; 10 bytes of room hold three of them.
    EXPECT_FALSE(converter.Convert(std::string(10, '\x80'), out, 10));
    EXPECT_EQ(out, "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac");

    CharsetConverter fits("windows-1252");
    out.clear();
    EXPECT_TRUE(fits.Convert("caf\xe9", out, 5));
    EXPECT_EQ(out, "caf\xc3\xa9");
    EXPECT_TRUE(fits.Finish(out, 0));
}

TEST(CharsetConverterTest, StopsBetweenBlocksWhenAsked) {
    int asked = 0;
    CharsetConverter converter("windows-1252", [&asked] { return ++asked > 1; });
    std::string out;
    EXPECT_FALSE(converter.Convert(std::string(1 << 20, '\x80'), out));
    EXPECT_EQ(asked, 2);
    EXPECT_LT(out.size(), std::size_t{8192}); // one block of output, not three megabytes
}

} // namespace

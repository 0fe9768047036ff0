// SPDX-License-Identifier: Apache-2.0
// The charset converter: how much text it may make, that it stops when asked, and that a
// character cut between two blocks of a download still reads whole.
#include "engine/charset/CharsetConverter.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/text/LineStore.h"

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

// Every encoding of the table can be converted from (iconv knows each name it is given), and
// the two that iconv lacks are decoded by hand.
TEST(CharsetConverterTest, EveryEncodingConverts) {
    const std::pair<const char*, std::string> cases[] = {
        {"ibm866", "\xa0"},
        {"iso-8859-2", "\xa1"},
        {"iso-8859-3", "\xa1"},
        {"iso-8859-4", "\xa1"},
        {"iso-8859-5", "\xb0"},
        {"iso-8859-6", "\xc7"},
        {"iso-8859-7", "\xc1"},
        {"iso-8859-8", "\xe0"},
        {"iso-8859-8-i", "\xe0"},
        {"iso-8859-10", "\xa1"},
        {"iso-8859-13", "\xa1"},
        {"iso-8859-14", "\xa1"},
        {"iso-8859-15", "\xa4"},
        {"iso-8859-16", "\xa1"},
        {"koi8-r", "\xc1"},
        {"koi8-u", "\xae"},
        {"macintosh", "\x80"},
        {"windows-874", "\xa1"},
        {"windows-1250", "\x8a"},
        {"windows-1251", "\xc0"},
        {"windows-1252", "\x80"},
        {"windows-1253", "\xc1"},
        {"windows-1254", "\xd0"},
        {"windows-1255", "\xe0"},
        {"windows-1256", "\xc7"},
        {"windows-1257", "\xc0"},
        {"windows-1258", "\xc0"},
        {"x-mac-cyrillic", "\x80"},
        {"gbk", "\xc4\xe3"},
        {"gb18030", "\xc4\xe3"},
        {"big5", "\xa4\x40"},
        {"euc-jp", "\xa4\xa2"},
        {"iso-2022-jp", "\x1b$B$\"\x1b(B"},
        {"shift_jis", "\x82\xa0"},
        {"euc-kr", "\xb0\xa1"},
        {"utf-16be", std::string("\0A", 2)},
        {"utf-16le", std::string("A\0", 2)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        CharsetConverter converter(label);
        ASSERT_TRUE(converter.IsConverting());
        std::string out;
        EXPECT_TRUE(converter.Convert(bytes, out));
        EXPECT_TRUE(converter.Finish(out));
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out.find("\xef\xbf\xbd"), std::string::npos) << out; // no U+FFFD
    }

    CharsetConverter userDefined("x-user-defined");
    std::string out;
    EXPECT_TRUE(userDefined.Convert("a\x80\xff", out));
    EXPECT_EQ(out, "a\xef\x9e\x80\xef\x9f\xbf"); // U+F780, U+F7FF

    CharsetConverter replacement("iso-2022-kr");
    out.clear();
    EXPECT_TRUE(replacement.Convert("any", out));
    EXPECT_TRUE(replacement.Convert("thing", out));
    EXPECT_EQ(out, "\xef\xbf\xbd");

    for (const char* passes : {"", "utf-8", "UTF8", "tscii"}) {
        CharsetConverter converter(passes);
        EXPECT_FALSE(converter.IsConverting()) << passes;
    }
}

TEST(CharsetConverterTest, InvalidSequencesBecomeReplacementCharacters) {
    CharsetConverter utf16("utf-16le");
    std::string out;
    EXPECT_TRUE(utf16.Convert(std::string("A\0B", 3), out));
    EXPECT_TRUE(utf16.Finish(out)); // the odd byte at the end
    EXPECT_EQ(out, "A\xef\xbf\xbd");

    CharsetConverter shiftJis("shift_jis");
    out.clear();
    EXPECT_TRUE(shiftJis.Convert("\x81 x", out)); // a lead byte without its trail
    EXPECT_EQ(out, "\xef\xbf\xbd x");
}

// A network block may end inside a character of a multi-byte charset: the character must come
// out whole, not as U+FFFD, wherever the page is cut.
TEST(CharsetConverterTest, ACharacterCutBetweenTwoBlocksReadsWhole) {
    const struct {
        const char* charset;
        std::string page; // "<p>日本語 x</p>" in that charset (日本语 in GBK)
    } cases[] = {
        {"shift_jis", "<p>\x93\xfa\x96\x7b\x8c\xea x</p>"},
        {"gbk", "<p>\xc8\xd5\xb1\xbe\xd3\xef x</p>"},
        {"euc-jp", "<p>\xc6\xfc\xcb\xdc\xb8\xec x</p>"},
        {"utf-16le", std::string("<\0p\0>\0\xe5\x65\x2c\x67\x9e\x8a \0x\0<\0/\0p\0>\0", 24)},
        {"utf-16be", std::string("\0<\0p\0>\x65\xe5\x67\x2c\x8a\x9e\0 \0x\0<\0/\0p\0>", 24)},
    };
    for (const auto& c : cases) {
        for (std::size_t cut = 1; cut < c.page.size(); ++cut) {
            SCOPED_TRACE(std::string(c.charset) + ", cut after byte " + std::to_string(cut));
            auto fetcher = CPageFetcher::ForChunks({c.page.substr(0, cut), c.page.substr(cut)},
                                                   std::string("text/html; charset=") + c.charset,
                                                   CPageFetcher::Limits{});
            LineStore lines;
            ASSERT_EQ(fetcher->ReadAllLines(lines), CPageFetcher::ReadResult::End);
            ASSERT_EQ(lines.LineCount(), 1u);
            EXPECT_EQ(lines.Line(0),
                      std::string("<p>\xe6\x97\xa5\xe6\x9c\xac") +
                          (c.charset == std::string("gbk") ? "\xe8\xaf\xad" : "\xe8\xaa\x9e") +
                          " x</p>");
        }
    }
}

} // namespace

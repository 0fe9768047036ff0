// SPDX-License-Identifier: Apache-2.0
// Where a page's charset is read from, and which labels are trusted enough to reach iconv.
#include "engine/charset/PageCharset.h"

#include <gtest/gtest.h>

namespace {

TEST(PageCharsetTest, ContentTypeParameter) {
    const std::pair<const char*, const char*> cases[] = {
        {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/html;charset=\"windows-1251\"", "windows-1251"},
        {"text/html; Charset = koi8-r ; x=y", "koi8-r"},
        {"text/html", ""},
        {"text/html; format=charset", ""},
        {"text/html; charset=", ""},
        {"text/html; charset=latin1//TRANSLIT", "latin1"}, // iconv options never pass
        {"text/html; charset=lat%in1", ""},
        {"text/html; charset=a\x01z", ""},
    };
    for (const auto& [contentType, charset] : cases)
        EXPECT_EQ(PageCharset::FromContentType(contentType), charset) << contentType;
}

TEST(PageCharsetTest, MetaDeclarations) {
    const std::pair<const char*, const char*> cases[] = {
        {"<html><head><meta charset=\"windows-1252\">", "windows-1252"},
        {"<META CHARSET=koi8-r>", "koi8-r"},
        {"<meta name=x><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">",
         "big5"},
        {"<meta charset='shift_jis'/>", "shift_jis"},
        {"<p>charset=latin1</p>", ""},
        {"<meta name=\"description\" content=\"about charsets\">", ""},
        {"<meta charset=tscii><meta charset=koi8-r>", "koi8-r"}, // unknown labels are passed over
    };
    for (const auto& [head, charset] : cases)
        EXPECT_EQ(PageCharset::FromMeta(head), charset) << head;
}

TEST(PageCharsetTest, HeadCompleteOnceNothingLaterCanDeclare) {
    EXPECT_FALSE(PageCharset::HeadIsComplete("<html><head><title>x</title>"));
    EXPECT_FALSE(PageCharset::HeadIsComplete("<meta charset=\"win")); // tag still open
    EXPECT_TRUE(PageCharset::HeadIsComplete("<meta charset=\"windows-1251\">"));
    EXPECT_TRUE(PageCharset::HeadIsComplete("<head></head>"));
    EXPECT_TRUE(PageCharset::HeadIsComplete("<BODY>"));
    EXPECT_FALSE(PageCharset::HeadIsComplete("<meta charset=\"\">")); // no usable name yet
}

// The decision is taken on whatever part of the page has arrived; a declaration that only a
// longer part would show must not count in any part, or the network's cuts would decide.
TEST(PageCharsetTest, OnlyTheHeadsStartCanDeclare) {
    const std::string afterHead = "<head></head><body><meta charset=\"iso-8859-1\">";
    EXPECT_TRUE(PageCharset::HeadIsComplete(afterHead.substr(0, 13)));
    EXPECT_EQ(PageCharset::FromMeta(afterHead), "");
    const std::string late = std::string(PageCharset::kSniffBytes, ' ') + "<meta charset=latin1>";
    EXPECT_EQ(PageCharset::FromMeta(late), "");
    EXPECT_EQ(PageCharset::FromMeta("<meta charset=\"\"><meta charset=latin1>"), "latin1");
}

// Which encoding a body is read as, from its first bytes and its header's label.
TEST(PageCharsetTest, DecisionAsBrowsersTakeIt) {
    struct Case {
        std::string start;
        const char* header;
        const char* encoding;
        std::size_t bomBytes;
    };
    const Case cases[] = {
        {"plain", "", "UTF-8", 0},
        {"plain", "latin1", "windows-1252", 0},
        {"plain", "US-ASCII", "windows-1252", 0},
        {"plain", " ISO-8859-1 ", "windows-1252", 0},
        {"plain", "utf-16", "UTF-16LE", 0},
        {"plain", "TSCII", "UTF-8", 0}, // no encoding of the table: as if none were given
        {"\xef\xbb\xbfx", "windows-1251", "UTF-8", 3},
        {"\xfe\xff\0x", "latin1", "UTF-16BE", 2},
        {"\xff\xfex\0", "", "UTF-16LE", 2},
        {"<meta charset=windows-1251>", "", "windows-1251", 0},
        {"<meta charset=windows-1251>", "koi8-r", "KOI8-R", 0},
        {"<meta charset=utf-16le>", "", "UTF-8", 0},
        {"<meta charset=\"UTF-16\">", "", "UTF-8", 0},
        {"<meta charset=utf-32>", "", "UTF-8", 0},
        {"<meta charset=x-user-defined>", "", "windows-1252", 0},
        {"<meta charset=gb2312>", "", "GBK", 0},
        {"<meta charset=iso-2022-kr>", "", "replacement", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " / " + c.header);
        const PageCharset::Decision decision = PageCharset::Decide(c.start, c.header);
        EXPECT_EQ(decision.encoding->name, c.encoding);
        EXPECT_EQ(decision.bomBytes, c.bomBytes);
    }
    EXPECT_FALSE(PageCharset::BomIsDecided("\xef\xbb"));
    EXPECT_FALSE(PageCharset::BomIsDecided("\xfe"));
    EXPECT_TRUE(PageCharset::BomIsDecided("\xef<"));
    EXPECT_TRUE(PageCharset::BomIsDecided("<"));
}

} // namespace

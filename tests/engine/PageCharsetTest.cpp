// SPDX-License-Identifier: Apache-2.0
// Where a page's charset is read from, and which labels are trusted enough to reach iconv.
#include "PageCharset.h"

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

} // namespace

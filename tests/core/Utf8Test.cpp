// SPDX-License-Identifier: Apache-2.0
// Making text from a page valid UTF-8: one U+FFFD for each maximal part of a broken sequence.
#include "core/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Test, IllFormedSequencesBecomeReplacementCharacters) {
    const std::string r = "\xef\xbf\xbd";
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
        {"\xff", r},
        {"a\xe2\x82", "a" + r},      // cut short: one for the part that is there
        {"\xe2\x82x", r + "x"},      // the byte after is read anew
        {"\xed\xa0\x80", r + r + r}, // a surrogate is no character
        {"\xc0\xaf", r + r},         // nor an overlong form
        {"\xf0\x80\x80\x80", r + r + r + r},
        {"a\xf4\x90\x80\x80"
         "b",
         "a" + r + r + r + r + "b"}, // past U+10FFFF
        {"\xf0\x9f\x98"
         "x",
         r + "x"},
        {"\x80\x80", r + r},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(utf8::MakeValid(text), expected) << text;
}

} // namespace

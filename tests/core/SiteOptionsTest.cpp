// SPDX-License-Identifier: Apache-2.0
#include "core/SiteOptions.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kSite = "http://[::1]:8080/page?a=b#c";

struct SetCase {
    const char* key;
    const char* value;
    bool accepted;
    const char* described; // the site's options afterwards
};

} // namespace

// Each key and its refusals, applied one after the other to one address.
TEST(SiteOptions, SetsChecksAndDescribes) {
    const SetCase cases[] = {
        {"mode", "TEXT", true, "mode=text"},
        {"mode", "fast", false, "mode=text"},
        {"login", "off", true, "mode=text, login=off"},
        {"login", "maybe", false, "mode=text, login=off"},
        {"header", "Accept-Language: de", true, "mode=text, login=off, header=Accept-Language: de"},
        {"header", "accept-language:  fr ", true,
         "mode=text, login=off, header=accept-language: fr"},
        {"header", "User-Agent: probe/1", true,
         "mode=text, login=off, header=accept-language: fr, header=User-Agent: probe/1"},
        {"header", "Accept-Language:", true, "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "Cookie: sid=1", false, "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "authorization: Bearer x", false,
         "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "Content-Length: 3", false, "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "Bad Name: x", false, "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "X-A: one\r\nX-B: two", false,
         "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "no colon", false, "mode=text, login=off, header=User-Agent: probe/1"},
        {"colour", "red", false, "mode=text, login=off, header=User-Agent: probe/1"},
        {"header", "", true, "mode=text, login=off"},
        {"mode", "default", true, "login=off"},
        {"login", "on", true, "no options"},
    };
    SiteOptions options;
    for (const SetCase& c : cases) {
        std::string problem;
        EXPECT_EQ(options.Set(kSite, c.key, c.value, &problem), c.accepted)
            << c.key << "=" << c.value;
        EXPECT_EQ(problem.empty(), c.accepted) << problem;
        EXPECT_EQ(SiteOptions::Describe(options.For(kSite)), c.described)
            << c.key << "=" << c.value;
    }
    // Back to the defaults, the address has no section left.
    EXPECT_TRUE(options.Sites().empty());
}

TEST(SiteOptions, SavesAndLoadsKeyedByTheAddressAsWritten) {
    TempDataDir dir;
    SiteOptions options;
    ASSERT_TRUE(options.Set(kSite, "mode", "rendered"));
    ASSERT_TRUE(options.Set(kSite, "header", "Accept-Language: de"));
    ASSERT_TRUE(options.Set("http://example.org/b", "login", "off"));
    ASSERT_TRUE(options.Save());

    SiteOptions loaded;
    loaded.Load();
    ASSERT_EQ(loaded.Sites().size(), 2u);
    EXPECT_EQ(loaded.For(kSite).mode, "rendered");
    EXPECT_EQ(loaded.For(kSite).Header("accept-language"), "Accept-Language: de");
    EXPECT_FALSE(loaded.For("http://example.org/b").useLogin);
    // Another spelling of the address is another address.
    EXPECT_TRUE(loaded.For("http://example.org/B").IsDefault());
}

TEST(SiteOptions, LoadSkipsWhatItCannotRead) {
    TempDataDir dir;
    dir.Write(SiteOptions::kFileName, "mode = text\n" // before any section
                                      "[http://example.org/]\r\n"
                                      "  mode = TEXT \r\n"
                                      "header = Cookie: sid=1\n" // refused as when set
                                      "header = X-Test: yes\n"
                                      "junk\n"
                                      "# a comment\n");
    SiteOptions options;
    options.Load();
    EXPECT_EQ(SiteOptions::Describe(options.For("http://example.org/")),
              "mode=text, header=X-Test: yes");
}

// SPDX-License-Identifier: Apache-2.0
#include "core/CookieJar.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

constexpr const char* kExport =
    "# Netscape HTTP Cookie File\n"
    ".example.org\tTRUE\t/\tFALSE\t0\tsid\tS3CRET\r\n"
    "#HttpOnly_www.example.org\tFALSE\t/app\tTRUE\t4102444800\ttok\tT0K\n"
    "other.test\tFALSE\t/\tFALSE\t0\tx\n" // no value, no last tab
    "broken line without tabs\n"
    "bad.test\tMAYBE\t/\tFALSE\t0\tx\ty\n";

unsigned Mode(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(CookieJar, ReadsTheExportFormatAndWritesItBack) {
    TempDataDir dir;
    dir.Write("export.txt", kExport);
    CookieJar jar;
    ASSERT_TRUE(jar.ImportFrom(dir.File("export.txt").string()));
    ASSERT_EQ(jar.Cookies().size(), 3u);
    const Cookie& token = jar.Cookies()[1];
    EXPECT_TRUE(token.httpOnly);
    EXPECT_TRUE(token.secure);
    EXPECT_EQ(token.domain, "www.example.org");
    EXPECT_EQ(token.path, "/app");
    EXPECT_EQ(token.expires, 4102444800);
    EXPECT_EQ(token.ToLine(), "#HttpOnly_www.example.org\tFALSE\t/app\tTRUE\t4102444800\ttok\tT0K");
    EXPECT_EQ(jar.Cookies()[0].ToLine(), ".example.org\tTRUE\t/\tFALSE\t0\tsid\tS3CRET");

    // Which host gets which: subdomains only for a domain cookie.
    EXPECT_EQ(jar.For("www.example.org").size(), 2u);
    EXPECT_EQ(jar.For("example.org").size(), 1u);
    EXPECT_EQ(jar.For("badexample.org").size(), 0u);
    EXPECT_EQ(jar.For("a.www.example.org").size(), 1u);

    ASSERT_TRUE(jar.SaveTo(CookieJar::DefaultPath()));
    EXPECT_EQ(Mode(dir.File(CookieJar::kFileName)), 0600u);
    CookieJar again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Cookies().size(), 3u);

    EXPECT_EQ(again.Forget("www.example.org"), 2);
    EXPECT_EQ(again.Cookies().size(), 1u);
}

TEST(CookieJar, ImportRefusesAFileWithoutCookies) {
    TempDataDir dir;
    dir.Write("empty.txt", "# nothing here\n");
    CookieJar jar;
    std::string problem;
    EXPECT_FALSE(jar.ImportFrom(dir.File("empty.txt").string(), &problem));
    EXPECT_NE(problem.find("holds no cookie"), std::string::npos);
    EXPECT_FALSE(jar.ImportFrom(dir.Path().string(), &problem)); // a folder
}

// The kept login is a secret by the data files' rules: written owner-only, and a file that
// others may read is not taken.
TEST(CookieJar, KeepsTheFilePrivate) {
    TempDataDir dir;
    Cookie cookie;
    cookie.domain = "example.org";
    cookie.name = "sid";
    cookie.value = "NEW";
    CookieJar jar;
    jar.Put(cookie);
    ASSERT_TRUE(jar.SaveTo(CookieJar::DefaultPath()));
    EXPECT_EQ(Mode(dir.File(CookieJar::kFileName)), 0600u);

    ::chmod(dir.File(CookieJar::kFileName).c_str(), 0644);
    CookieJar again;
    std::string problem;
    EXPECT_FALSE(again.Load(&problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_TRUE(again.Cookies().empty());
}

// After a request: the cookies it carried are replaced by what came back, under the lock, and
// a cookie another program kept meanwhile stays.
TEST(CookieJar, UpdateReplacesWhatARequestCarried) {
    TempDataDir dir;
    dir.Write("export.txt", kExport);
    CookieJar start;
    ASSERT_TRUE(start.ImportFrom(dir.File("export.txt").string()));
    ASSERT_TRUE(start.SaveTo(CookieJar::DefaultPath()));

    const std::vector<Cookie> sent = start.For("www.example.org");
    std::vector<Cookie> kept = {sent[0]}; // the server deleted tok ...
    kept[0].value = "ROTATED";            // ... and gave sid a new value
    ASSERT_TRUE(CookieJar::Update(CookieJar::DefaultPath(), [&](CookieJar& jar) {
        jar.Replace(sent, kept);
        return true;
    }));
    CookieJar after;
    ASSERT_TRUE(after.Load());
    ASSERT_EQ(after.Cookies().size(), 2u);
    EXPECT_EQ(after.For("www.example.org").at(0).value, "ROTATED");
    EXPECT_EQ(after.For("other.test").size(), 1u);
}

TEST(CookieJar, HostOfAnAddress) {
    EXPECT_EQ(CookieJar::HostOf("https://user:pw@WWW.Example.org:8443/a?b#c"), "www.example.org");
    EXPECT_EQ(CookieJar::HostOf("http://[::1]:80/x"), "::1");
    EXPECT_EQ(CookieJar::HostOf("http://127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(CookieJar::HostOf("example.org/page"), "");
}

// SPDX-License-Identifier: Apache-2.0
#include "core/SettingsStore.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks how the settings lists and the search rate travel between their global variables and the
// files in the data directory, byte for byte. Tables of raw file contents drive the load rules;
// the later tests cover saving, including missing folders, failed saves and symbolic links. The
// email switch is a separate step: LoadEmailSettings fills the list, and ApplyEmailSwitchRule then
// derives g_emailEnabled from it. The globals outlive a single test, so tests set the ones they
// depend on or load over them.
struct ListCase {
    const char* name;
    // A std::string rather than a C string, so that a case can hold a NUL byte.
    std::string bytes;
    StringList expected;
};

// GoogleTest finds this overload through the namespace of ListCase and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ListFileRules : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFileRules, LoadGivesEntries) {
    TempDataDir dir;
    dir.Write("websites.dat", GetParam().bytes);
    dir.Write("words.dat", GetParam().bytes);
    dir.Write("email.dat", GetParam().bytes);
    // Must be gone after the load: loading replaces the list and does not append to it.
    g_webSites.Add("stale entry");
    LoadWebSites();
    LoadSearchWords();
    LoadEmailSettings();
    EXPECT_EQ(g_webSites, GetParam().expected);
    EXPECT_EQ(g_searchWords, GetParam().expected);
    EXPECT_EQ(g_emailSettings, GetParam().expected);
}

const std::string k400(400, 'x');
// Made of "@" characters, so that the line looks nothing like its neighbours in the
// FiftyCharacters case.
const std::string k50(50, '@');

// A line end closes a line rather than separating two: "a\nb\nc\n" gives three entries, a lone
// "\r\n" gives one empty entry, and an empty file gives none. A CR is dropped only as part of the
// line end, so "a\rb" stays whole. The NUL case passes its lengths, 5 bytes in the file and 3 in
// the entry, because the literal alone would be cut at the NUL. The names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ListFileRules,
    ::testing::Values(ListCase{"CrLf", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
                      ListCase{"LfOnly", "a\nb\nc\n", {"a", "b", "c"}},
                      ListCase{"NoFinalLineEnd", "a\r\nb\r\nc", {"a", "b", "c"}},
                      ListCase{"EmptyMiddleLine",
                               "http://a.example.org\r\n\r\nhttp://c.example.org\r\n",
                               {"http://a.example.org", "", "http://c.example.org"}},
                      ListCase{"LongLine", k400 + "\r\n", {k400}},
                      ListCase{"FiftyCharacters",
                               "srv\r\n" + k50 + "\r\nto\r\nemail on\r\n",
                               {"srv", k50, "to", "email on"}},
                      ListCase{"Empty", "", {}}, ListCase{"SingleLineEnd", "\r\n", {""}},
                      ListCase{"LoneCrInsideLineKept", "a\rb\r\n", {"a\rb"}},
                      ListCase{"PercentAndSpacesUnchanged", "50% off  now\r\n", {"50% off  now"}},
                      ListCase{
                          "NulByteKept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}}),
    [](const auto& p) { return p.param.name; });

struct RateCase {
    const char* name;
    std::string bytes;
    int expected;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class RateFileRules : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateFileRules, LoadReadsLikeAtoi) {
    TempDataDir dir;
    dir.Write("settings.dat", GetParam().bytes);
    // A starting value that no case expects, so a load that leaves the rate untouched fails even
    // where 0 is the answer.
    g_searchRate = 1234;
    LoadSearchRate();
    EXPECT_EQ(g_searchRate.load(), GetParam().expected);
}

// The last line decides, even when it is empty: "30\r\n\r\n" has the lines "30" and "", and the
// empty one reads as 0. Within the line, leading blanks are skipped, a sign is taken and reading
// stops at the first non-digit, so "\t-12x" gives -12. A number too large for an int is held at
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RateFileRules,
    ::testing::Values(RateCase{"Digits", "60", 60}, RateCase{"LeadingSpace", " 60", 60},
                      RateCase{"DigitsThenLetters", "60secs", 60},
                      RateCase{"LettersOnly", "abc", 0}, RateCase{"Empty", "", 0},
                      RateCase{"LastLineCounts", "30\r\n90\r\n", 90},
                      RateCase{"LastLineEmpty", "30\r\n\r\n", 0}, RateCase{"Negative", "-5", -5},
                      RateCase{"PlusSign", "+25", 25},
                      RateCase{"Overflow", "99999999999999", 2147483647},
                      RateCase{"TabAndSign", "\t-12x", -12}),
    [](const auto& p) { return p.param.name; });

TEST(SettingsStore, MissingDirectoryLoadsEmptyAndRateZero) {
    ::setenv("TARVOLK_DATA_DIR", "/nonexistent/tarvolk/dir", 1);
    // Both globals start filled, so the checks show that a failed load clears them rather than
    // keeping the old values.
    g_webSites.Add("x");
    g_searchRate = 10;
    LoadWebSites();
    LoadSearchRate();
    EXPECT_TRUE(g_webSites.IsEmpty());
    EXPECT_EQ(g_searchRate.load(), 0);
    ::unsetenv("TARVOLK_DATA_DIR");
}

TEST(SettingsStore, SavesWriteExactBytes) {
    TempDataDir dir;
    g_webSites = {"http://a.example.org", "", "http://c.example.org"};
    // An empty list still has to produce a file, one of zero bytes, as the checks below require.
    g_searchWords = {};
    g_emailSettings = {"smtp.example.org", "me@example.org", "you@example.org", "email off"};
    g_searchRate = 60;
    EXPECT_TRUE(SaveWebSites());
    EXPECT_TRUE(SaveSearchWords());
    EXPECT_TRUE(SaveEmailSettings());
    EXPECT_TRUE(SaveSearchRate());
    EXPECT_EQ(dir.Read("websites.dat"), "http://a.example.org\r\n\r\nhttp://c.example.org\r\n");
    EXPECT_EQ(dir.Read("words.dat"), "");
    EXPECT_TRUE(fs::exists(dir.File("words.dat")));
    EXPECT_EQ(dir.Read("email.dat"),
              "smtp.example.org\r\nme@example.org\r\nyou@example.org\r\nemail off\r\n");
    // Unlike the list files, the rate file has no line end after its number.
    EXPECT_EQ(dir.Read("settings.dat"), "60");
    g_searchRate = -7;
    EXPECT_TRUE(SaveSearchRate());
    EXPECT_EQ(dir.Read("settings.dat"), "-7");
}

TEST(SettingsStore, SaveThenLoadRoundTrips) {
    TempDataDir dir;
    // The "%s" must come back as plain text, and the empty entry must keep its place between its
    // neighbours.
    const StringList sites = {"http://x.example.org/%s?a=1", "", std::string(400, 'y'), "last"};
    g_webSites = sites;
    g_searchWords = {"Stock Market", " spaced ", "Ж"};
    // Copied before the global is cleared below; otherwise there would be nothing left to compare
    // with.
    const StringList words = g_searchWords;
    g_searchRate = 9999;
    ASSERT_TRUE(SaveWebSites());
    ASSERT_TRUE(SaveSearchWords());
    ASSERT_TRUE(SaveSearchRate());
    // With the globals emptied, the values compared at the end can only have come from the files.
    g_webSites.RemoveAll();
    g_searchWords.RemoveAll();
    g_searchRate = 0;
    LoadWebSites();
    LoadSearchWords();
    LoadSearchRate();
    EXPECT_EQ(g_webSites, sites);
    EXPECT_EQ(g_searchWords, words);
    EXPECT_EQ(g_searchRate.load(), 9999);
}

TEST(SettingsStore, SaveCreatesMissingDataDirectory) {
    TempDataDir dir;
    // Two levels are missing, so creating just the last folder would not be enough.
    const fs::path nested = dir.Path() / "not" / "yet";
    ::setenv("TARVOLK_DATA_DIR", nested.c_str(), 1);
    g_searchWords = {"one"};
    EXPECT_TRUE(SaveSearchWords());
    std::ifstream in(nested / "words.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\n");
}

TEST(SettingsStore, FailedSaveLeavesOldFileWholeAndNoTemporaryFile) {
    TempDataDir dir;
    dir.Write("websites.dat", "http://old.example.org\r\n");
    // A rename target that cannot be replaced: a folder standing where words.dat would go, and
    // (when not running as root) a read-only data directory.
    fs::create_directories(dir.File("words.dat") / "inside");
    g_searchWords = {"new"};
    EXPECT_FALSE(SaveSearchWords());
    EXPECT_TRUE(fs::is_directory(dir.File("words.dat")));

    // Root is not bound by permission bits, so the read-only folder would not make the save fail.
    if (::geteuid() != 0) {
        // Read and execute still allow listing the folder and opening its files, but not creating
        // or renaming anything in it.
        fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        g_webSites = {"http://new.example.org"};
        EXPECT_FALSE(SaveWebSites());
        // Write permission returns before the test ends, so that the folder's contents can be
        // deleted again.
        fs::permissions(dir.Path(), fs::perms::owner_all);
        EXPECT_EQ(dir.Read("websites.dat"), "http://old.example.org\r\n");
    }
    int entries = 0;
    // This iterator does not descend, so the "inside" folder is not counted; a leftover temporary
    // file would be a third entry.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2); // websites.dat and the words.dat folder, no leftovers
}

// A data folder kept in a dotfiles repository: the settings files are links into it.
TEST(SettingsStore, SaveThroughLinksReplacesTheTargetInItsOwnFolder) {
    TempDataDir dir;
    const fs::path repo = dir.Path() / "repo";
    fs::create_directories(repo / "deeper");
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before any
    // save runs.
    std::ofstream(repo / "deeper" / "words.dat") << "old\r\n";
    std::ofstream(repo / "sites.txt") << "http://old.example.org\r\n";
    fs::permissions(repo / "deeper" / "words.dat", fs::perms::owner_read | fs::perms::owner_write);
    // words.dat -> (relative) chain -> repo/deeper/words.dat; websites.dat -> absolute path.
    fs::create_symlink("repo/link-to-words", dir.File("words.dat"));
    // A relative link is resolved from the folder that holds it, here repo, which leads to
    // repo/deeper/words.dat. Resolved from the data directory, it would point at a path that does
    // not exist.
    fs::create_symlink("deeper/words.dat", repo / "link-to-words");
    fs::create_symlink(repo / "sites.txt", dir.File("websites.dat"));

    g_searchWords = {"new"};
    g_webSites = {"http://new.example.org"};
    std::string problem;
    ASSERT_TRUE(SaveSearchWords(&problem)) << problem;
    ASSERT_TRUE(SaveWebSites(&problem)) << problem;

    // Renaming a new file onto the link's own path would turn the link into a plain file, so each
    // link in the chain is checked.
    EXPECT_TRUE(fs::is_symlink(dir.File("words.dat")));
    EXPECT_TRUE(fs::is_symlink(repo / "link-to-words"));
    EXPECT_TRUE(fs::is_symlink(dir.File("websites.dat")));
    std::ifstream words(repo / "deeper" / "words.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(words), {}), "new\r\n");
    std::ifstream sites(repo / "sites.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sites), {}), "http://new.example.org\r\n");
    // The replaced file keeps its permissions, and no temporary file is left anywhere.
    EXPECT_EQ(fs::status(repo / "deeper" / "words.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The search is recursive because a temporary file could lie beside the link's target as well
    // as in the data directory.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
}

TEST(SettingsStore, SaveThroughADanglingLinkFailsAndSaysWhy) {
    TempDataDir dir;
    // The folder is missing as well as the file, which lets the test see whether a save creates
    // folders along a link.
    const fs::path gone = dir.Path() / "moved-away" / "settings.dat";
    fs::create_symlink(gone, dir.File("settings.dat"));
    g_searchRate = 60;
    std::string problem;
    EXPECT_FALSE(SaveSearchRate(&problem));
    // The message names both the link and its target, so the reader can tell which of the two to
    // repair.
    EXPECT_EQ(problem, dir.File("settings.dat").string() + " is a symbolic link to " +
                           gone.string() + ", which does not exist");
    // Nothing was made: neither the missing folder nor a plain file in place of the link.
    EXPECT_FALSE(fs::exists(gone.parent_path()));
    // is_symlink looks at the link itself, so it is true even though the target is missing.
    EXPECT_TRUE(fs::is_symlink(dir.File("settings.dat")));

    // A link that points at itself never ends.
    fs::create_symlink("email.dat", dir.File("email.dat"));
    EXPECT_FALSE(SaveEmailSettings(&problem));
    EXPECT_NE(problem.find("does not end"), std::string::npos) << problem;
}

TEST(SettingsStore, FileThatIsAFolderLoadsNothing) {
    TempDataDir dir;
    // The path exists but has no lines to read; the list must end up empty, as it does for a
    // missing directory.
    fs::create_directories(dir.File("websites.dat"));
    LoadWebSites();
    EXPECT_TRUE(g_webSites.IsEmpty());
}

struct SwitchCase {
    const char* name;
    StringList settings;
    // The switch before the rule runs; it matters for lists too short to decide.
    int before;
    int expected;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class EmailSwitchRule : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(EmailSwitchRule, Applies) {
    g_emailSettings = GetParam().settings;
    g_emailEnabled = GetParam().before;
    ApplyEmailSwitchRule();
    EXPECT_EQ(g_emailEnabled.load(), GetParam().expected);
}

// The fourth entry must equal "email on" apart from letter case; "on" alone or a trailing space
// switches off. With fewer than four entries the switch keeps its value, so three lines give 1
// from 1 and 0 from 0. Further entries are ignored. Wherever the fourth entry decides, the
// starting value is the opposite of the expected one, so a rule that did nothing would fail.
INSTANTIATE_TEST_SUITE_P(
    Variants, EmailSwitchRule,
    ::testing::Values(SwitchCase{"On", {"s", "f", "t", "email on"}, 0, 1},
                      SwitchCase{"Capitals", {"s", "f", "t", "EMAIL ON"}, 0, 1},
                      SwitchCase{"MixedCase", {"s", "f", "t", "Email On"}, 0, 1},
                      SwitchCase{"Off", {"s", "f", "t", "email off"}, 1, 0},
                      SwitchCase{"OnlyOn", {"s", "f", "t", "on"}, 1, 0},
                      SwitchCase{"EmptyFourth", {"s", "f", "t", ""}, 1, 0},
                      SwitchCase{"TrailingSpace", {"s", "f", "t", "email on "}, 1, 0},
                      SwitchCase{"ThreeLinesKeepsOn", {"s", "f", "t"}, 1, 1},
                      SwitchCase{"ThreeLinesKeepsOff", {"s", "f", "t"}, 0, 0},
                      SwitchCase{"FiveLines", {"s", "f", "t", "email on", "x"}, 0, 1}),
    [](const auto& p) { return p.param.name; });

TEST(SettingsStore, EmailFileWithCapitalsSwitchesOnAfterLoad) {
    TempDataDir dir;
    dir.Write("email.dat", "smtp\r\nfrom@x\r\nto@y\r\nEMAIL ON\r\n");
    g_emailEnabled = 0;
    LoadEmailSettings();
    EXPECT_EQ(g_emailEnabled.load(), 0) << "the load itself leaves the switch alone";
    ApplyEmailSwitchRule();
    EXPECT_EQ(g_emailEnabled.load(), 1);
}

// In a Turkish locale the C library lowers 'I' to a dotless i; the switch line is read the same
// in every locale. The locale is built for the test, as few systems have it installed.
TEST(SettingsStore, EmailSwitchIsTheSameInATurkishLocale) {
    // Serves here as a scratch folder for the compiled locale.
    TempDataDir locales;
    const std::string name = "tr_TR.ISO-8859-9";
    const std::string build =
        "localedef -i tr_TR -f ISO-8859-9 '" + locales.File(name).string() + "' >/dev/null 2>&1";
    // A missing localedef or locale source also gives a nonzero status, so the test is skipped
    // there rather than failed.
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef could not build " << name;
    ::setenv("LOCPATH", locales.Path().c_str(), 1);
    // setlocale returns null when the locale cannot be loaded. LOCPATH has to be set during this
    // call and is removed right after it.
    const bool turkish = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    ::unsetenv("LOCPATH");
    if (!turkish)
        GTEST_SKIP() << name << " did not load";
    for (const char* line : {"EMAIL ON", "Email On", "email on"}) {
        g_emailSettings = StringList{"s", "f", "t", line};
        // Reset on each pass, so that a 1 left by the previous spelling cannot hide a failure.
        g_emailEnabled = 0;
        ApplyEmailSwitchRule();
        EXPECT_EQ(g_emailEnabled.load(), 1) << line;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    // EXPECT_EQ does not leave the test when it fails, so this line is still reached.
    std::setlocale(LC_ALL, "C");
}

} // namespace

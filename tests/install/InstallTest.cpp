// SPDX-License-Identifier: Apache-2.0
// Installs the build into a temporary prefix and checks what a user of the installed programs
// relies on: the programs start from the prefix, the window program finds its help page there,
// the desktop entry, software-centre entry, icons, manual pages, examples, licence and changelog
// are where a desktop system and Debian's tools look for them, and nothing is placed outside the
// prefix.

#include "InstallLayout.h"
#include "tests/install/Command.h"
#include "tests/install/InstalledPrefix.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Command::Quote;

namespace {

// Drives gtest cases over one shared installation. main stores its first remaining argument in
// g_config, the global environment builds g_prefix from it before the first test and drops it
// after the last. The fixture's SetUp stops a test whose installation failed; the bodies then
// inspect the installed tree through small helpers for paths, texts and commands. The helpers
// dereference g_prefix unchecked, so they may run only while the environment is up.
// TARVOLK_INSTALL_ switches select the checks that apply, and main reports a run that only skipped
// as 77.
std::string g_config;
// Null before the environment's SetUp and after its TearDown. The tests share this one tree, so a
// test that changed an installed file could alter the result of a later one.
std::unique_ptr<InstalledPrefix> g_prefix;

class InstallOnce : public ::testing::Environment {
public:
    // Runs inside RUN_ALL_TESTS, after main has filled g_config; building the prefix in a global
    // initialiser would read the configuration too early.
    void SetUp() override {
        g_prefix = std::make_unique<InstalledPrefix>(InstallLayout::kCMake,
                                                     InstallLayout::kBuildDir, g_config);
    }
    // Ends the installation's lifetime while main is still running, instead of leaving it to the
    // destruction of globals in an order that is hard to foresee.
    void TearDown() override { g_prefix.reset(); }
};

// A file that cannot be opened gives an empty string, just like an empty file. Callers therefore
// test for emptiness or look for text that must be there. Binary mode keeps the bytes as they are,
// which PngSize relies on.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only the exit status counts, as the output is thrown away. The search uses the PATH of the test
// process, not the short one that RunInstalled sets.
bool HaveProgram(const std::string& name) {
    return Command::Run("command -v " + Quote(name) + " >/dev/null 2>&1").status == 0;
}

// Runs an installed program with nothing of the build's environment, as a user would.
Command::Result RunInstalled(const fs::path& program, const std::string& arguments) {
    // env -i drops variables such as LD_LIBRARY_PATH that could hide a missing library, and HOME
    // leads to the scratch folder instead of the real home. The arguments go in unquoted so that
    // they can be several words; a caller must quote special characters itself.
    return Command::Run("env -i PATH=/usr/bin:/bin HOME=" + Quote(g_prefix->Scratch().string()) +
                        " " + Quote(program.string()) + " " + arguments);
}

fs::path Share(const std::string& relative) {
    return *g_prefix / (std::string(InstallLayout::kDataRootDir) + "/" + relative);
}

// The suffix follows the section number: with ".gz", tarvolk becomes tarvolk.1.gz, and with no
// suffix tarvolk.1. ManPageText reads both forms.
fs::path ManPage(const std::string& name) {
    return *g_prefix /
           (std::string(InstallLayout::kMan1Dir) + "/" + name + ".1" + InstallLayout::kManSuffix);
}

std::string ManPageText(const fs::path& page) {
    // The exit status of gzip is not looked at here; a page that cannot be unpacked shows up as
    // text the caller fails to find.
    if (page.extension() == ".gz")
        return Command::Run("gzip -dc " + Quote(page.string())).output;
    return ReadFile(page);
}

std::vector<int> IconSizes() {
    std::vector<int> sizes;
    // The list is separated by semicolons. Empty items are passed over because stoi throws on
    // them: "16;;48" gives 16 and 48. An empty list gives no sizes, which the icon test takes to
    // mean that there are no PNG icons.
    std::stringstream list(InstallLayout::kIconSizes);
    for (std::string item; std::getline(list, item, ';');)
        if (!item.empty())
            sizes.push_back(std::stoi(item));
    return sizes;
}

// Width and height from a PNG's IHDR chunk, or {0, 0} when the bytes are not a PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    // 24 bytes hold the signature (8), the chunk length (4), the chunk type (4), the width (4) and
    // the height (4). The length test comes first so that the comparisons and be32 stay inside the
    // string.
    if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 || bytes.compare(12, 4, "IHDR"))
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // PNG numbers are big-endian: the bytes 00 00 01 00 give 256. Without the cast, a byte
        // from 0x80 up would be sign-extended where char is signed and would spoil the higher
        // bits.
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Long options named by a text, e.g. the output of --help.
std::set<std::string> LongOptions(const std::string& text) {
    // A set, so order and repeats do not matter when two texts are compared.
    std::set<std::string> options;
    // A lower-case letter must follow the two dashes. "--rate=5" gives "--rate", while "-h" and a
    // ruler of dashes give nothing.
    static const std::regex option("--[a-z][a-z0-9-]*");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        options.insert(it->str());
    return options;
}

// The options a manual page documents: the tag line after each .TP of its OPTIONS section.
std::set<std::string> ManPageOptions(const std::string& roff) {
    std::set<std::string> options;
    std::istringstream in(roff);
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(in, line);) {
        // Each section heading switches collecting on or off, so options named in other sections
        // do not count. The word is searched for anywhere in the heading, which also admits a
        // quoted title.
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line.find("OPTIONS") != std::string::npos;
            continue;
        }
        if (!inOptions)
            continue;
        // Compares only the beginning, so a .TP with an indent after it counts too.
        if (line.rfind(".TP", 0) == 0) {
            tagNext = true;
            continue;
        }
        // Just one line after .TP is the tag. The description below it may mention other options
        // without documenting them.
        if (tagNext) {
            tagNext = false;
            // roff writes a plain hyphen as \-, so \-\-data\-dir must become --data-dir before
            // LongOptions can recognise it.
            std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            const auto found = LongOptions(plain);
            options.insert(found.begin(), found.end());
        }
    }
    return options;
}

// Local files a help page points at with src="..." or href="...".
std::vector<std::string> LocalLinks(const std::string& html) {
    std::vector<std::string> links;
    static const std::regex attribute(R"re((?:src|href)\s*=\s*["']([^"']*)["'])re",
                                      std::regex::icase);
    for (std::sregex_iterator it(html.begin(), html.end(), attribute), end; it != end; ++it) {
        std::string link = (*it)[1].str();
        // Drops the fragment and the query, which are not part of the file name: "a.html#top"
        // becomes "a.html". A bare "#top" becomes empty and is left out below.
        link = link.substr(0, link.find_first_of("#?"));
        const auto colon = link.find(':');
        const bool hasScheme = colon != std::string::npos && colon < link.find('/');
        // The test for emptiness must come before front(). A leading slash rules out absolute
        // paths and "//host" links, neither of which lies in the help folder.
        if (!link.empty() && !hasScheme && link.front() != '/')
            links.push_back(link);
    }
    return links;
}

// The key=value lines of the [Desktop Entry] group.
std::string DesktopValue(const std::string& entry, const std::string& key) {
    std::istringstream in(entry);
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        // Every group heading sets the flag anew, so an Exec key in a later [Desktop Action ...]
        // group is not mistaken for the main one.
        if (!line.empty() && line.front() == '[')
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// The line of the changelog's trailer after the maintainer: "Fri, 18 Dec 2026 00:00:00 +0000"
// for "2026-12-18", worked out here on its own so that a wrong day of the week shows.
std::string ChangelogDate(const std::string& iso) {
    using namespace std::chrono;
    // Cuts the fields out by position, so the text must have the form YYYY-MM-DD with leading
    // zeros; stoi throws when a field does not begin with a number.
    const year_month_day date{year{std::stoi(iso.substr(0, 4))},
                              month{static_cast<unsigned>(std::stoi(iso.substr(5, 2)))},
                              day{static_cast<unsigned>(std::stoi(iso.substr(8, 2)))}};
    static constexpr std::array<const char*, 7> weekdays = {"Sun", "Mon", "Tue", "Wed",
                                                            "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // c_encoding counts from Sunday as 0, hence the order of the table: 2026-12-18 gives 5, "Fri".
    // The type needs its full name because the variable being declared already hides it.
    const unsigned weekday = std::chrono::weekday(sys_days(date)).c_encoding();
    return std::string(weekdays.at(weekday)) + ", " + iso.substr(8, 2) + " " +
           months.at(static_cast<unsigned>(date.month()) - 1) + " " + iso.substr(0, 4) +
           " 00:00:00 +0000";
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, which is why the bodies
        // can use g_prefix without checking it. The log goes into the message so that the cause of
        // a failed install can be seen.
        ASSERT_TRUE(g_prefix && g_prefix->Installed())
            << "cmake --install failed:\n"
            << (g_prefix ? g_prefix->Log() : std::string());
    }
    static fs::path Bin(const std::string& program) {
        return *g_prefix / (std::string(InstallLayout::kBinDir) + "/" + program);
    }
};

using Layout = Installed;
using CommandLineMonitor = Installed;
using WindowProgram = Installed;

TEST_F(Layout, EveryInstalledFileIsInsideThePrefix) {
    // cmake --install writes this list of the files it placed into the build folder. A file that
    // landed outside the prefix is therefore listed too, where a walk through the prefix would
    // miss it.
    const std::string manifest =
        ReadFile(fs::path(InstallLayout::kBuildDir) / "install_manifest.txt");
    if (manifest.empty())
        GTEST_SKIP() << "the build installs nothing yet";
    // With the slash at the end, a neighbour such as /tmp/p2/file does not pass as lying inside
    // /tmp/p.
    const std::string root = g_prefix->Root().string() + "/";
    std::istringstream in(manifest);
    for (std::string file; std::getline(in, file);)
        EXPECT_TRUE(file.starts_with(root)) << file << " is outside " << root;
}

TEST_F(Layout, ManualPagesAreInstalledAndClean) {
    std::vector<std::string> pages;
    if (TARVOLK_INSTALL_CLI)
        pages.push_back("tarvolk-cli");
    if (TARVOLK_INSTALL_GUI)
        pages.push_back("tarvolk");
    if (pages.empty())
        GTEST_SKIP() << "neither program is built yet";
    const bool haveGroff = HaveProgram("groff");
    for (const auto& page : pages) {
        const fs::path path = ManPage(page);
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        const std::string roff = ManPageText(path);
        EXPECT_NE(roff.find(".TH"), std::string::npos) << path;
        // The quotes are part of the text searched for, so a page for 1.2.1 does not pass for
        // version 1.2.
        EXPECT_NE(roff.find(std::string("\"Tarvolk ") + InstallLayout::kVersion + "\""),
                  std::string::npos)
            << path << " does not name version " << InstallLayout::kVersion;
        EXPECT_NE(roff.find(std::string(" 1 ") + InstallLayout::kReleaseDate + " \""),
                  std::string::npos)
            << path << " does not carry the release date " << InstallLayout::kReleaseDate;
        if (haveGroff) {
            // With -f, gzip -dc passes an uncompressed page through unchanged. groff's -z
            // suppresses the formatted page and -ww turns on all warnings, so whatever is left in
            // the output is a complaint.
            const auto lint = Command::Run("gzip -dcf " + Quote(path.string()) +
                                           " | groff -man -Tutf8 -ww -z 2>&1");
            EXPECT_EQ(lint.output, "") << path;
        }
    }
}

TEST_F(Layout, ExamplesAreInstalled) {
    if (!TARVOLK_INSTALL_CLI && !TARVOLK_INSTALL_EXAMPLE_PAGE)
        GTEST_SKIP() << "neither the command-line monitor nor res/pgmatch.html is there yet";
    const fs::path examples = *g_prefix / InstallLayout::kExamplesDir;
    if (TARVOLK_INSTALL_CLI) {
        const std::string unit = ReadFile(examples / "tarvolk-cli.service");
        std::smatch exec;
        // The newline in front keeps a commented-out "#ExecStart=" from matching, and \S+ stops
        // before the arguments. The match refers to characters in unit, so unit must outlive exec.
        ASSERT_TRUE(std::regex_search(unit, exec, std::regex(R"(\nExecStart=(\S+))")))
            << "no ExecStart in the service example";
        // Compares the file name alone, as the unit may name another folder than the temporary
        // prefix.
        EXPECT_EQ(fs::path(exec[1].str()).filename(), "tarvolk-cli");
    }
    if (TARVOLK_INSTALL_EXAMPLE_PAGE) {
        EXPECT_TRUE(fs::is_regular_file(examples / "pgmatch.html"));
    }
}

// What Debian's tools read in every package's doc folder: the licence of every file in the
// machine-readable copyright format, and the changelog, whose newest entry is this version.
TEST_F(Layout, LicenceAndChangelogAreInTheDocFolder) {
    if (!TARVOLK_INSTALL_CLI && !TARVOLK_INSTALL_GUI)
        GTEST_SKIP() << "neither program is built yet";
    const fs::path doc = *g_prefix / InstallLayout::kDocDir;
    const std::string copyright = ReadFile(doc / "copyright");
    // rfind with position 0 looks only at the very beginning, so the Format line has to be the
    // first one of the file.
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u)
        << copyright;
    EXPECT_TRUE(std::regex_search(
        copyright, std::regex("\nFiles: \\*\nCopyright: [^\n]+\nLicense: Apache-2.0\n")))
        << "the files are not all under the Apache License 2.0:\n"
        << copyright;
    EXPECT_NE(copyright.find("/usr/share/common-licenses/Apache-2.0"), std::string::npos);

    // Compressed like the manual pages.
    const fs::path changelog = doc / (std::string("changelog") + InstallLayout::kManSuffix);
    ASSERT_TRUE(fs::is_regular_file(changelog)) << changelog;
    const std::string entries = Command::Run("gzip -dcf " + Quote(changelog.string())).output;
    // The newest entry stands at the top, so the whole first line must be this version's heading.
    EXPECT_EQ(entries.substr(0, entries.find('\n')),
              std::string("tarvolk (") + InstallLayout::kVersion + ") unstable; urgency=medium");
    std::smatch trailer;
    // The two spaces between the maintainer's address and the date are part of Debian's trailer
    // format. The search stops at the first trailer, the one that belongs to the newest entry.
    ASSERT_TRUE(std::regex_search(entries, trailer, std::regex("\n -- (.+ <[^>]+>)  ([^\n]+)\n")))
        << entries;
    EXPECT_EQ(trailer[2].str(), ChangelogDate(InstallLayout::kReleaseDate));
    if (HaveProgram("dpkg-parsechangelog")) {
        // "-l -" reads the changelog from the pipe and "-S Version" prints that one field.
        // Standard error is merged in, so a parser warning also breaks the exact comparison below.
        const auto parsed = Command::Run("gzip -dcf " + Quote(changelog.string()) +
                                         " | dpkg-parsechangelog -l - -S Version 2>&1");
        EXPECT_EQ(parsed.status, 0) << parsed.output;
        EXPECT_EQ(parsed.output, std::string(InstallLayout::kVersion) + "\n");
    }
}

TEST_F(Layout, ProgramsNeedNothingFromTheBuildTree) {
    std::vector<fs::path> programs;
    if (TARVOLK_INSTALL_CLI)
        programs.push_back(Bin("tarvolk-cli"));
    if (TARVOLK_INSTALL_GUI)
        programs.push_back(Bin("tarvolk"));
    // The renderer is in a folder of its own, so Bin cannot build its path.
    if (TARVOLK_INSTALL_RENDER)
        programs.push_back(*g_prefix / InstallLayout::kRenderDir / "tarvolk-render");
    if (programs.empty())
        GTEST_SKIP() << "neither program is built yet";
    if (!HaveProgram("ldd"))
        GTEST_SKIP() << "no ldd here";
    for (const auto& program : programs) {
        const auto libraries = Command::Run("ldd " + Quote(program.string()) + " 2>&1");
        EXPECT_EQ(libraries.status, 0) << program << ":\n" << libraries.output;
        // The text is searched besides the status, because ldd can list a library as "not found"
        // and still exit with 0.
        EXPECT_EQ(libraries.output.find("not found"), std::string::npos) << program << ":\n"
                                                                         << libraries.output;
        // A run path left pointing into the build folder would work on this machine and fail
        // wherever that folder is absent.
        EXPECT_EQ(libraries.output.find(InstallLayout::kBuildDir), std::string::npos)
            << program << " loads a library from the build tree:\n"
            << libraries.output;
    }
}

TEST_F(CommandLineMonitor, PrintsItsVersionFromThePrefix) {
    if (!TARVOLK_INSTALL_CLI)
        GTEST_SKIP() << "tarvolk-cli is not built yet";
    const auto result = RunInstalled(Bin("tarvolk-cli"), "--version");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find(InstallLayout::kVersion), std::string::npos) << result.output;
}

TEST_F(CommandLineMonitor, HelpAndManualPageNameTheSameOptions) {
    if (!TARVOLK_INSTALL_CLI)
        GTEST_SKIP() << "tarvolk-cli is not built yet";
    const auto help = RunInstalled(Bin("tarvolk-cli"), "--help");
    ASSERT_EQ(help.status, 0);
    // Equality works in both directions: it fails for an option the manual leaves out and for one
    // that --help does not know. On the --help side a mention anywhere in the text counts, even in
    // an example.
    EXPECT_EQ(LongOptions(help.output), ManPageOptions(ManPageText(ManPage("tarvolk-cli"))))
        << "--help says:\n"
        << help.output;
}

// The installed monitor finds the installed page renderer, which renders on the offscreen
// platform with nothing of the build around it.
TEST_F(CommandLineMonitor, RendersAPageWithTheInstalledPageRenderer) {
    if (!TARVOLK_INSTALL_CLI || !TARVOLK_INSTALL_RENDER)
        GTEST_SKIP() << "tarvolk-cli or the page renderer is not built";
    const fs::path data = g_prefix->Scratch() / "rendered";
    fs::create_directories(data);
    const std::string page = "file://" + (data / "page.html").string();
    // The script joins the two halves, so "stock up" is nowhere in the source and can be found
    // only after the script has run. The unnamed stream closes at the end of the statement, so the
    // file is complete before the monitor starts.
    std::ofstream(data / "page.html")
        << "<p id=\"x\"></p><script>document.getElementById('x').textContent = 'stock' + ' up';"
           "</script>\n";
    std::ofstream(data / "websites.dat") << page << "\r\n";
    std::ofstream(data / "words.dat") << "stock up\r\n";
    // The browser's sandbox does not work for root; the program never switches it off.
    const std::string sandbox = ::geteuid() == 0 ? " QTWEBENGINE_DISABLE_SANDBOX=1" : "";
    // Builds the command itself instead of calling RunInstalled, since the sandbox variable has to
    // stand among env's assignments to survive -i.
    const auto run =
        Command::Run("env -i PATH=/usr/bin:/bin HOME=" + Quote(g_prefix->Scratch().string()) +
                     sandbox + " " + Quote(Bin("tarvolk-cli").string()) + " --data-dir " +
                     Quote(data.string()) + " --once --rate 0 --mode rendered 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("stock up found at " + page + " in the following html text: STOCK UP\n"),
        std::string::npos)
        << run.output;
}

TEST_F(WindowProgram, FindsItsHelpPageFromThePrefix) {
    if (!TARVOLK_INSTALL_GUI)
        GTEST_SKIP() << "tarvolk is not built yet";
    if (!TARVOLK_INSTALL_HELP)
        GTEST_SKIP() << "res/help/index.html is not there yet";
    ASSERT_TRUE(fs::is_regular_file(Bin("tarvolk")));
    // Where the program looks: <program dir>/../share/tarvolk/help/index.html.
    const fs::path help = Bin("tarvolk").parent_path() / ".." / "share/tarvolk/help";
    const fs::path page = help / "index.html";
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    // The version as the About box gives it: major.minor of the one project version.
    const std::string version = InstallLayout::kVersion;
    // Cuts at the last dot: 1.2.3 becomes 1.2.
    const std::string shortVersion = version.substr(0, version.rfind('.'));
    // The "<" after the number keeps 1.2 from matching a page that says 1.20.
    EXPECT_NE(ReadFile(page).find("Tarvolk Version " + shortVersion + "<"), std::string::npos);
    for (const auto& link : LocalLinks(ReadFile(page)))
        EXPECT_TRUE(fs::exists(help / link)) << "index.html points at a missing " << link;
}

TEST_F(WindowProgram, IconIsInTheHicolorTheme) {
    if (!TARVOLK_INSTALL_GUI)
        GTEST_SKIP() << "tarvolk is not built yet";
    const auto sizes = IconSizes();
    // Skips only if there is neither a PNG size nor an SVG; either one alone is still checked.
    if (sizes.empty() && !TARVOLK_INSTALL_ICON_SVG)
        GTEST_SKIP() << "res/icon is not there yet";
    for (int size : sizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = Share("icons/hicolor/" + folder + "/apps/tarvolk.png");
        // A missing or damaged icon gives 0 by 0 and so fails both comparisons.
        const auto [width, height] = PngSize(ReadFile(icon));
        EXPECT_EQ(width, static_cast<std::uint32_t>(size)) << icon;
        EXPECT_EQ(height, static_cast<std::uint32_t>(size)) << icon;
    }
    if (TARVOLK_INSTALL_ICON_SVG) {
        const fs::path svg = Share("icons/hicolor/scalable/apps/tarvolk.svg");
        EXPECT_NE(ReadFile(svg).find("<svg"), std::string::npos) << svg;
    }
}

TEST_F(WindowProgram, DesktopEntryStartsTheInstalledProgram) {
    if (!TARVOLK_INSTALL_GUI)
        GTEST_SKIP() << "tarvolk is not built yet";
    const fs::path desktop = *g_prefix / InstallLayout::kDesktopFile;
    const std::string entry = ReadFile(desktop);
    ASSERT_FALSE(entry.empty()) << desktop;
    const std::string exec = DesktopValue(entry, "Exec");
    // Cuts off arguments such as %U at the first space. The rest is looked up in the installed
    // program folder, so Exec must be a bare program name; an empty value leads to the folder
    // itself and fails.
    EXPECT_TRUE(fs::is_regular_file(Bin(exec.substr(0, exec.find(' ')))))
        << "Exec=" << exec << " is not an installed program";
    EXPECT_EQ(DesktopValue(entry, "Icon"), "tarvolk");
    if (HaveProgram("desktop-file-validate")) {
        const auto check =
            Command::Run("desktop-file-validate " + Quote(desktop.string()) + " 2>&1");
        EXPECT_EQ(check.status, 0) << check.output;
        // The validator can print warnings or hints and still exit with 0, so its output must be
        // empty too.
        EXPECT_EQ(check.output, "");
    }
}

// Software centres list the window program from this file; appstreamcli checks it on its own
// and with the desktop entry it launches, which must carry the same id.
TEST_F(WindowProgram, SoftwareCentreEntryNamesThisReleaseAndTheDesktopEntry) {
    if (!TARVOLK_INSTALL_METAINFO)
        GTEST_SKIP() << "tarvolk is not built yet";
    const fs::path metainfo = *g_prefix / InstallLayout::kMetainfoFile;
    const std::string xml = ReadFile(metainfo);
    ASSERT_FALSE(xml.empty()) << metainfo;
    const std::string id = InstallLayout::kAppId;
    EXPECT_NE(xml.find("<id>" + id + "</id>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"),
              std::string::npos)
        << xml;
    // Version and date must stand side by side in one release tag, so an old release with the
    // right date or the reverse does not pass.
    EXPECT_NE(xml.find(std::string("<release version=\"") + InstallLayout::kVersion + "\" date=\"" +
                       InstallLayout::kReleaseDate + "\""),
              std::string::npos)
        << xml;
    // Comes after the text checks, so those run even without the tool, and a failure among them
    // still fails the test.
    if (!HaveProgram("appstreamcli"))
        GTEST_SKIP() << "no appstreamcli here (package appstream)";
    // --no-net keeps the result independent of a network connection and of the pages the entry
    // links to.
    const auto alone =
        Command::Run("appstreamcli validate --no-net " + Quote(metainfo.string()) + " 2>&1");
    EXPECT_EQ(alone.status, 0) << alone.output;
    const auto withDesktopEntry = Command::Run("appstreamcli validate-tree --no-net " +
                                               Quote(g_prefix->Root().string()) + " 2>&1");
    EXPECT_EQ(withDesktopEntry.status, 0) << withDesktopEntry.output;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so what remains first is the
    // configuration. It must be stored before RUN_ALL_TESTS, which starts the install.
    if (argc > 1)
        g_config = argv[1];
    ::testing::AddGlobalTestEnvironment(new InstallOnce); // gtest takes ownership
    const int status = RUN_ALL_TESTS();
    // The counts are final only after RUN_ALL_TESTS. One passed test is enough for the normal
    // status, and a filter that selects no test leaves the skip count at 0 and so does not give
    // 77.
    const auto& unit = *::testing::UnitTest::GetInstance();
    // Nothing could be checked yet: tell CTest the test was skipped (SKIP_RETURN_CODE).
    if (status == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0)
        return 77;
    return status;
}

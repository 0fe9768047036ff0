// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli's list commands and first-run guidance: steps run one after the other on one data
// folder, each with the exit status, output and files it must leave. The rules are the list
// dialogs' own (ListRules); these steps check that the commands use them and save by them.
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One call of the program and the state it must leave behind. The steps of a list build on each
// other, so sites and words give the whole content of both files after the step, also where the
// step touches neither of them.
struct Step {
    // Must hold at least one entry, because RunSteps names a failing step by the first one.
    std::vector<std::string> args; // after --data-dir DIR
    // In these steps 0 means done, 1 an entry or a save that was refused, and 2 a command line
    // that makes no sense, such as --list with --once.
    int exit;
    std::string out;                  // exactly
    std::string err;                  // exactly
    // A missing file and an empty one are different results: nullopt before anything was saved, ""
    // after the last site was deleted.
    std::optional<std::string> sites; // websites.dat afterwards; nullopt: not there
    std::optional<std::string> words; // words.dat afterwards
};

std::string Full(int count) {
    std::string sites;
    for (int i = 1; i <= count; ++i)
        sites += "http://site" + std::to_string(i) + ".example.org/\r\n";
    return sites;
}

// Starts a new process for each step on the same folder, so whatever one step saved is the next
// one's starting point. The checks are EXPECT, so a failed step does not end the list; the steps
// after it may then fail only because of it, and the first failure is the one to read.
void RunSteps(const fs::path& folder, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        std::vector<std::string> args = {"--data-dir", folder.string()};
        args.insert(args.end(), step.args.begin(), step.args.end());
        // The data folder goes in front of the step's own arguments, as in: --data-dir DIR
        // --add-word x.
        CliProcess cli(args);
        const std::string where = "step " + std::to_string(i) + " (" + step.args.front() + ")";
        // Wait comes before the output is compared, so that Out and Err are looked at for a
        // finished program. Standard error is added to the message because it usually tells why
        // the status is wrong.
        EXPECT_EQ(cli.Wait(10s), step.exit) << where << "\n" << cli.Err();
        EXPECT_EQ(cli.Out(), step.out) << where;
        EXPECT_EQ(cli.Err(), step.err) << where;
        // Reads the bytes as they are: binary mode keeps "\r\n" and bytes such as 0xe9 unchanged
        // for the comparison. A file that cannot be opened gives nullopt, an empty one gives "".
        const auto contents = [&](const char* name) -> std::optional<std::string> {
            std::ifstream in(folder / name, std::ios::binary);
            if (!in)
                return std::nullopt;
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(contents("websites.dat"), step.sites) << where;
        EXPECT_EQ(contents("words.dat"), step.words) << where;
    }
}

// The end of the message when an add or remove is refused. It starts with "; " because it follows
// the reason directly: "tarvolk-cli: absent is not in the list; nothing was saved".
const std::string kSaved = "; nothing was saved\n";

} // namespace

TEST(CliListCommands, StepsOnOneFolder) {
    TempDataDir data;
    // Two levels that do not exist yet, so the first step has to make the parent folder as well as
    // the folder itself.
    const fs::path folder = data.Path() / "not" / "yet";
    const std::string a = "http://example.org/a";
    // "Added" is printed as each option is worked through, while the files are written only when
    // all of them succeed. That is why the third step prints "Added Stock Market to list", yet
    // words.dat is still absent, and the fourth can add the same phrase without meeting a
    // duplicate. A line break at the end of an entry is dropped ("pasted\r\n" becomes "pasted"),
    // one inside it is refused. Words are removed in any letter case, and the message repeats them
    // as typed.
    RunSteps(
        folder,
        {
            // The folder is made; the address gets its scheme.
            {{"--add-site", "example.org/a"},
             0,
             "Added " + a + " to list\n",
             "",
             a + "\r\n",
             std::nullopt},
            {{"--add-site", "HTTP://example.org/a"},
             1,
             "",
             "tarvolk-cli: HTTP://example.org/a is already in the list" + kSaved,
             a + "\r\n",
             std::nullopt},
            // Every step works or nothing is saved.
            {{"--add-word", "Stock Market", "--add-word", "STOCK market"},
             1,
             "Added Stock Market to list\n",
             "tarvolk-cli: STOCK market is already in the list" + kSaved,
             a + "\r\n",
             std::nullopt},
            {{"--add-word", "Stock Market", "--add-word=shares", "--add-word", "pasted\r\n"},
             0,
             "Added Stock Market to list\nAdded shares to list\nAdded pasted to list\n",
             "",
             a + "\r\n",
             "Stock Market\r\nshares\r\npasted\r\n"},
            {{"--add-word", "two\nlines"},
             1,
             "",
             "tarvolk-cli: An entry cannot hold a line break; add one entry at a time" + kSaved,
             a + "\r\n",
             "Stock Market\r\nshares\r\npasted\r\n"},
            {{"--add-word", ""},
             1,
             "",
             "tarvolk-cli: an empty entry cannot be added" + kSaved,
             a + "\r\n",
             "Stock Market\r\nshares\r\npasted\r\n"},
            {{"--remove-word", "STOCK MARKET", "--remove-site", a},
             0,
             "Deleted STOCK MARKET from list\nDeleted " + a + " from list\n",
             "",
             "",
             "shares\r\npasted\r\n"},
            {{"--remove-word", "absent"},
             1,
             "",
             "tarvolk-cli: absent is not in the list" + kSaved,
             "",
             "shares\r\npasted\r\n"},
            // The listing shows the options set so far, of sites and of words.
            {{"--add-site", "https://example.org/b", "--site-option", "https://example.org/b",
              "mode=text", "--word-option", "pasted", "exclude", "--list"},
             0,
             "Added https://example.org/b to list\n"
             "Options of https://example.org/b: mode=text\n"
             "pasted: exclude\n"
             "Data directory: " +
                 folder.string() +
                 "/\n"
                 "Web sites (websites.dat), 1 of at most 20:\n"
                 "  https://example.org/b\n"
                 "Search words and phrases (words.dat), 2 of at most 100:\n"
                 "  shares\n  pasted (exclude)\n"
                 "Search rate (settings.dat): none saved, 10 seconds are used\n"
                 "Options per site (site-options.conf):\n"
                 "  https://example.org/b: mode=text\n"
                 "Kept login (cookies.txt): (none)\n",
             "",
             "https://example.org/b\r\n",
             "shares\r\npasted\r\n"},
            {{"--list", "--once"},
             2,
             "",
             "tarvolk-cli: the list commands change or show the lists and run no monitor; "
             "--once belongs to a monitoring run\nTry '" +
                 CliProcess::Program() + " --help' for more information.\n",
             "https://example.org/b\r\n",
             "shares\r\npasted\r\n"},
            // An argument reaches the file byte for byte, whatever its encoding.
            {{"--add-word", "caf\xe9"},
             0,
             "Added caf\xe9 to list\n",
             "",
             "https://example.org/b\r\n",
             "shares\r\npasted\r\ncaf\xe9\r\n"},
        });
}

// Addresses are one page when their scheme and host match in any letter case and the rest
// exactly; a local page's address keeps its scheme; what comes from outside is printed escaped.
TEST(CliListCommands, AddressRulesAndEscapedOutput) {
    TempDataDir data;
    const fs::path folder = data.Path();
    const std::string four = "http://example.org/News\r\nhttp://EXAMPLE.ORG/news\r\n"
                             "file:///srv/page.html\r\nFILE:///srv/Other.html\r\n";
    const std::string three =
        "http://example.org/News\r\nfile:///srv/page.html\r\nFILE:///srv/Other.html\r\n";
    // In the last two steps the files hold the raw bytes while the messages show them escaped:
    // byte 0x1b is printed as the four characters \x1b, the bell as \x07, and 0x9b, which is above
    // ASCII, as \x9b. Escaping on the way into the file would change the word searched for, and
    // printing it raw would let an entry control the terminal. The refused removal shows that
    // error messages are escaped too.
    RunSteps(
        folder,
        {
            {{"--add-site", "example.org/News", "--add-site", "EXAMPLE.ORG/news", "--add-site",
              "file:///srv/page.html", "--add-site", "FILE:///srv/Other.html"},
             0,
             "Added http://example.org/News to list\nAdded http://EXAMPLE.ORG/news to list\n"
             "Added file:///srv/page.html to list\nAdded FILE:///srv/Other.html to list\n",
             "",
             four,
             std::nullopt},
            {{"--add-site", "HTTP://Example.org/News"},
             1,
             "",
             "tarvolk-cli: HTTP://Example.org/News is already in the list" + kSaved,
             four,
             std::nullopt},
            {{"--remove-site", "http://example.org/news"},
             0,
             "Deleted http://example.org/news from list\n",
             "",
             three,
             std::nullopt},
            {{"--add-word", "\x1b]0;pwned\a", "--add-site", "http://example.org/?\x1b[2J\x9b"},
             0,
             "Added \\x1b]0;pwned\\x07 to list\nAdded http://example.org/?\\x1b[2J\\x9b to list\n",
             "",
             three + "http://example.org/?\x1b[2J\x9b\r\n",
             "\x1b]0;pwned\a\r\n"},
            {{"--remove-word", "\x1b[2J"},
             1,
             "",
             "tarvolk-cli: \\x1b[2J is not in the list" + kSaved,
             three + "http://example.org/?\x1b[2J\x9b\r\n",
             "\x1b]0;pwned\a\r\n"},
        });
    // Run apart from the steps because those compare the whole output, and here only the treatment
    // of control characters matters.
    CliProcess list({"--data-dir", folder.string(), "--list"});
    ASSERT_EQ(list.Wait(10s), 0);
    // The two leading spaces and the line end tie the match to the entry's own line in the
    // listing.
    EXPECT_NE(list.Out().find("  \\x1b]0;pwned\\x07\n"), std::string::npos) << list.Out();
    // No raw escape byte may be left anywhere in the listing, which covers the site address with
    // \x1b[2J as well as the word.
    EXPECT_EQ(list.Out().find('\x1b'), std::string::npos) << list.Out();
}

// Email set up from the command line by the rules of the Setup Email Alerts dialog, saved like
// the lists; a test mail without settings names the file and the command that fills it.
TEST(CliListCommands, EmailSetUpByTheDialogsRules) {
    TempDataDir data;
    // The hints in the messages repeat the program as it was called, so the expected text is built
    // from the same value and not from a fixed name.
    const std::string program = CliProcess::Program();
    // The layout of email.dat: server, FROM, TO and the switch, one a line. Setting the addresses
    // for the first time leaves the switch off.
    const std::string off =
        "smtp.example.org\r\nalerts@example.org\r\nme@example.net\r\nemail off\r\n";
    const std::string on =
        "smtp.example.org\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n";
    // Only one stream is compared for each case, the one picked by the exit status; file is the
    // whole email.dat afterwards, or nullopt while there is none.
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string said; // on standard output for 0, else on standard error
        std::optional<std::string> file;
    };
    // The order matters, as all cases share one folder. Switching on is refused while nothing is
    // set, then the addresses are saved, switched on, and three bad calls and a bad value must
    // leave the file at "on" until the last case switches it off. The server of 51 letters is one
    // over the limit of 50. Status 1 is for values that break a rule, 2 for a call with a missing
    // address or a word other than on or off.
    const std::vector<Case> cases = {
        {{"--email", "on"},
         1,
         "tarvolk-cli: the FROM address is empty; set it with: " + program +
             " --set-email SERVER FROM TO; nothing was saved\n",
         std::nullopt},
        {{"--set-email", "smtp.example.org", "alerts@example.org", "me@example.net"},
         0,
         "Email alerts off: to me@example.net from alerts@example.org through smtp.example.org\n",
         off},
        {{"--email", "on"},
         0,
         "Email alerts on: to me@example.net from alerts@example.org through smtp.example.org\n",
         on},
        {{"--set-email", "smtp.example.org", "Alerts <alerts@example.org>", "me@example.net"},
         1,
         "tarvolk-cli: the FROM address holds a \"<\" or \">\"; type the plain address only, "
         "like name@example.org, without a name, <> or spaces; nothing was saved\n",
         on},
        {{"--set-email", std::string(51, 's'), "a@example.org", "b@example.org"},
         1,
         "tarvolk-cli: the SMTP server is longer than 50 characters; nothing was saved\n",
         on},
        {{"--set-email", "smtp.example.org", "a@example.org"},
         2,
         "tarvolk-cli: --set-email needs the SMTP server, the FROM and the TO address\nTry '" +
             program + " --help' for more information.\n",
         on},
        {{"--email", "maybe"},
         2,
         "tarvolk-cli: --email takes on or off\nTry '" + program +
             " --help' for more information.\n",
         on},
        {{"--email", "off"},
         0,
         "Email alerts off: to me@example.net from alerts@example.org through smtp.example.org\n",
         off},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data-dir", data.Path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliProcess cli(args);
        // Reads the first two arguments, so each case needs at least two.
        const std::string where = c.args[0] + " " + c.args[1];
        EXPECT_EQ(cli.Wait(10s), c.exit) << where << "\n" << cli.Err();
        EXPECT_EQ(c.exit == 0 ? cli.Out() : cli.Err(), c.said) << where;
        // Asks for the file first, so that a missing email.dat compares as nullopt, which is what
        // the first case expects.
        EXPECT_EQ(data.Exists("email.dat") ? std::optional(data.Read("email.dat")) : std::nullopt,
                  c.file)
            << where;
    }

    // A second folder, because the cases above have left an email.dat with all three addresses in
    // the first.
    TempDataDir empty;
    CliProcess test({"--data-dir", empty.Path().string(), "--test-email"});
    EXPECT_EQ(test.Wait(10s), 1);
    EXPECT_EQ(test.Err(),
              "tarvolk-cli: email alerts are not set up: " + empty.File("email.dat").string() +
                  " has no SMTP server, FROM address and TO address; set them with: " + program +
                  " --set-email SERVER FROM TO\n");
}

TEST(CliListCommands, FullListAndFailedSaveSayWhy) {
    TempDataDir data;
    // Exactly at the limit of 20, so that one more address is the first to be refused. The file
    // must then still equal Full(20), byte for byte.
    data.Write("websites.dat", Full(20));
    RunSteps(data.Path(),
             {
                 {{"--add-site", "example.org/21"},
                  1,
                  "",
                  "tarvolk-cli: The list is full: it holds at most 20 web sites; delete one to "
                  "add another" +
                      kSaved,
                  Full(20),
                  std::nullopt},
             });
    // words.dat is a link to a folder that is gone: the save says so and changes nothing.
    const fs::path gone = data.Path() / "gone" / "words.dat";
    // The parent folder "gone" is never made, so the link can be neither read through nor written
    // through.
    fs::create_symlink(gone, data.File("words.dat"));
    CliProcess cli({"--data-dir", data.Path().string(), "--add-word", "x"});
    EXPECT_EQ(cli.Wait(10s), 1);
    // The line is printed when the word enters the list in memory, before the save is tried; only
    // the status and standard error tell that it was not kept.
    EXPECT_EQ(cli.Out(), "Added x to list\n");
    EXPECT_EQ(cli.Err(), "tarvolk-cli: could not save the search words to " +
                             data.File("words.dat").string() + " (" +
                             data.File("words.dat").string() + " is a symbolic link to " +
                             gone.string() + ", which does not exist)\n");
    // is_symlink looks at the link itself and does not follow it. A save that put a regular file
    // in the link's place would fail here.
    EXPECT_TRUE(fs::is_symlink(data.File("words.dat")));
}

// A new user on a machine without a display gets from nothing to a first record with what
// tarvolk-cli prints alone.
TEST(CliListCommands, FirstRunGuidesToAFirstRecord) {
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    LocalServer server([](httplib::Server& http) {
        http.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Tickets are on sale</p>\n", "text/html");
        });
    });
    TempDataDir data;
    // Not made by the test: the first call must refuse it and the second must create it.
    const fs::path folder = data.Path() / "mine";
    const std::string dirArg = folder.string();

    // A monitoring run does not make the folder, so a mistyped --data-dir is reported and not
    // turned into a new, empty one.
    CliProcess missing({"--data-dir", dirArg});
    EXPECT_EQ(missing.Wait(10s), 1);
    EXPECT_EQ(missing.Err(), "tarvolk-cli: the data directory " + dirArg +
                                 " does not exist; the list commands make it (see --help)\n");

    // A list command makes the folder even when it only shows the lists.
    CliProcess list({"--data-dir", dirArg, "--list"});
    EXPECT_EQ(list.Wait(10s), 0);
    EXPECT_TRUE(fs::is_directory(folder));

    // Both lists are empty now and the sites are asked for first; the words come up only once a
    // site is there. The command in the message carries the same --data-dir, so it can be pasted
    // as it stands.
    CliProcess noSites({"--data-dir", dirArg});
    EXPECT_EQ(noSites.Wait(10s), 1);
    EXPECT_EQ(noSites.Err(), "A web site must be entered to perform a search\n"
                             "The web page addresses are read from " +
                                 dirArg +
                                 "/websites.dat, one a line.\n"
                                 "Add one with:\n"
                                 "  " +
                                 CliProcess::Program() + " --data-dir " + dirArg +
                                 " --add-site https://example.org/page\n");
    const std::string page = server.Url("/page");
    CliProcess addSite({"--data-dir", dirArg, "--add-site", page});
    EXPECT_EQ(addSite.Wait(10s), 0);

    CliProcess noWords({"--data-dir", dirArg});
    EXPECT_EQ(noWords.Wait(10s), 1);
    // Only the suggested command is looked for. The phrase stands in quotes, since a shell would
    // otherwise split it into several arguments.
    EXPECT_NE(noWords.Err().find("--add-word 'a word or phrase'\n"), std::string::npos)
        << noWords.Err();
    CliProcess addWord({"--data-dir", dirArg, "--add-word", "on sale"});
    EXPECT_EQ(addWord.Wait(10s), 0);

    // A single round with one site and one phrase, so exactly one record is expected.
    CliProcess run({"--data-dir", dirArg, "--once"});
    EXPECT_EQ(run.Wait(20s), 0) << run.Err();
    // The record shows the page's text in lower case with the match in capitals: "Tickets are on
    // sale" becomes "tickets are ON SALE". The tags stay, as this site has no options set.
    EXPECT_EQ(run.Out(), "on sale found at " + page +
                             " in the following html text: <p>tickets are ON SALE</p>\n");
}

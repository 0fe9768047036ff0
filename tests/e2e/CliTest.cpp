// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli from the outside: a data directory, a local server, the program run as a child,
// and its standard output, standard error and exit status compared with what they must be.
#include "tests/e2e/SmtpSink.h"
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the command-line program against one web server that the whole suite shares, while gtest
// builds a new fixture, and so new data folders, for each test. A typical test writes its site and
// word lists, starts the child process, waits for it under a time limit and then compares the
// streams. The fixture's helpers build the pieces the tests share: the arguments that point the
// program at the test's folder, the page addresses and the expected record lines. The signal tests
// differ in order: they wait for a status line first, so that the signal arrives at a known stage
// of the run.
class CliTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. The proxy exceptions come first because libcurl
    // honours no_proxy: with a proxy set in the environment, requests to the loopback address
    // could otherwise go to it instead of to the server made here.
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
        s_server = new LocalServer([](LocalServer& server) {
            // The text "stock" arrives before the stall, and the SIGTERM test relies on that: it
            // expects a record from a page whose download never finished.
            server.AddStallingRoute("/stall", "stock\n", 10s);
            httplib::Server& http = server.Http();
            http.Get("/news.html", [](const httplib::Request&, httplib::Response& res) {
                // Both lines contain "stock", but only the second has it as "STOCK</b> up", with a
                // tag inside the phrase "stock up". The tests of the match modes depend on that
                // tag.
                res.set_content("<html>\r\nPrices on the Stock Market fell\r\n<b>STOCK</b> up\r\n",
                                "text/html");
            });
            http.Get("/caf\xc3\xa9.html", [](const httplib::Request&, httplib::Response& res) {
                // The bytes C9 and E9 are É and é in ISO-8859-1. The word list and the expected
                // output hold the same letters as UTF-8, so a match proves both the charset
                // conversion and case folding beyond ASCII.
                res.set_content("Le CAF\xc9 du march\xe9\n", "text/html; charset=ISO-8859-1");
            });
            http.Get("/scripted.html", [](const httplib::Request&, httplib::Response& res) {
                // The script joins the phrase from pieces, so "stock up" stands nowhere in the
                // source and can be found only if the script has run.
                res.set_content("<p id=\"x\"></p><script>document.getElementById('x').textContent"
                                " = 'stock' + ' ' + 'up';</script>\n",
                                "text/html");
            });
            // Page text with control characters, which must reach no terminal raw.
            http.Get("/controls", [](const httplib::Request&, httplib::Response& res) {
                // Holds an escape sequence that sets a terminal's title, one that clears the
                // screen, a backspace, a DEL and U+009B in its two-byte UTF-8 form. The é and the
                // tab at the end are there to show what must pass unescaped.
                res.set_content(std::string("stock \x1b]0;TITLE\x07\x1b[2J\x08\x7f \xc2\x9b "
                                            "caf\xc3\xa9\tend\n"),
                                "text/plain; charset=utf-8");
            });
        });
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    // Writes both lists exactly as given, line ends included, so a test picks CRLF or LF itself.
    // Call it before the CliProcess is constructed, since that starts the program.
    void Lists(const std::string& sites, const std::string& words) {
        data.Write("websites.dat", sites);
        data.Write("words.dat", words);
    }

    // Puts the test's own data folder ahead of the options in question. BadUsageExitsWithTwo goes
    // without it and passes its arguments bare.
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data-dir", data.Path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    static std::string Url(const std::string& path) { return s_server->Url(path); }
    // Builds one expected line of standard output. The word goes in as it stands in the word list,
    // but the page line must already be in the printed form: lower case with the match in
    // capitals, as in "prices on the STOCK MARKET fell".
    static std::string Record(const std::string& word, const std::string& url,
                              const std::string& line) {
        return word + " found at " + url + " in the following html text: " + line + "\n";
    }

    static LocalServer* s_server;
    TempDataDir data;  // also TARVOLK_DATA_DIR while the test runs
    TempDataDir other; // a second, empty folder
};

LocalServer* CliTest::s_server = nullptr;

TEST_F(CliTest, OnceRunPrintsEachNewRecordAndTheStatusLines) {
    const std::string news = Url("/news.html");
    const std::string cafe = Url("/caf\xc3\xa9.html");
    const std::string bad = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    // The unreachable site stands between the two good ones, so the test also shows that a failed
    // download neither ends the run nor changes its exit status.
    Lists(news + "\r\n" + bad + "\r\n" + cafe + "\r\n", "Stock Market\r\nstock\r\ncaf\xc3\xa9\r\n");
    // --data-dir comes before TARVOLK_DATA_DIR, which here names an empty folder.
    CliProcess cli(Args({"--once", "--rate", "0"}), {"TARVOLK_DATA_DIR=" + other.Path().string()});
    ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
    // The whole stream is compared, so an extra record would fail too. "stock" is expected once,
    // with the page's second line, although the first line contains it as well.
    EXPECT_EQ(cli.Out(), Record("Stock Market", news, "prices on the STOCK MARKET fell") +
                             Record("stock", news, "<b>STOCK</b> up") +
                             Record("caf\xc3\xa9", cafe, "le CAF\xc3\x89 du march\xc3\xa9"));
    // The failed site counts both as an attempt and as an error, hence 3 and 1. With a rate of 0
    // no " Done" line appears between the pages.
    EXPECT_EQ(cli.Err(), " Checking " + news + " ...\n" + " Checking " + bad + " ...\n" +
                             "error: Unable to open requested URL - " + bad +
                             " (Connection refused)\n" + " Checking " + cafe + " ...\n" +
                             " Search Halted  :  Download Attempts 3  :  Download Errors 1 \n");
    EXPECT_FALSE(std::filesystem::exists(data.File("settings.dat"))); // --rate saves nothing
}

// --mode reads the pages of one run another way, over preferences.conf, and saves nothing.
TEST_F(CliTest, ModeChoosesHowPagesAreReadForOneRun) {
    const std::string news = Url("/news.html");
    // In the page source "</b>" splits this phrase, so a run that followed the saved source mode
    // would print nothing. A record therefore proves that the option won.
    Lists(news + "\r\n", "stock up\r\n");
    data.Write("preferences.conf", "match.mode = source\n");
    CliProcess cli(Args({"--once", "--rate", "0", "--mode", "text"}));
    ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
    // Without markup between them, the page's two lines are one paragraph of text.
    EXPECT_EQ(cli.Out(), Record("stock up", news, "prices on the stock market fell STOCK UP"));
    EXPECT_EQ(cli.Err(), " Match mode: text\n Checking " + news + " ...\n" +
                             " Search Halted  :  Download Attempts 1  :  Download Errors 0 \n");
    EXPECT_EQ(data.Read("preferences.conf"), "match.mode = source\n");
}

// The rendered mode on the offscreen platform, with the page renderer beside the program.
TEST_F(CliTest, RenderedModeFindsTextThatAScriptWrites) {
    if (!TARVOLK_TEST_HAVE_RENDER)
        GTEST_SKIP() << "this build has no page renderer";
    const std::string page = Url("/scripted.html");
    Lists(page + "\r\n", "stock up\r\n");
    // The browser's sandbox does not work for root; the program never switches it off.
    std::vector<std::string> environment;
    if (::geteuid() == 0)
        environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    CliProcess cli(Args({"--once", "--rate", "0", "--mode", "rendered"}), environment);
    ASSERT_EQ(cli.Wait(30s), 0) << cli.Err();
    EXPECT_EQ(cli.Out(), Record("stock up", page, "STOCK UP"));
    EXPECT_EQ(cli.Err(), " Match mode: rendered\n Checking " + page + " ...\n" +
                             " Search Halted  :  Download Attempts 1  :  Download Errors 0 \n");
}

// Two sites at a rate of 2 make one pause, since none follows the last page of a --once run.
TEST_F(CliTest, OneCountdownLinePerPause) {
    const std::string bad = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    Lists(bad + "\n" + Url("/news.html") + "\n", "absent\n");
    CliProcess cli(Args({"--once", "--rate", "2"}));
    ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
    EXPECT_EQ(cli.Out(), "");
    // The seconds are padded to four digits, so 2 is printed as 0002. The totals in the pause line
    // are those so far, 1 and 1, and the second page raises only the attempts. Comparing the whole
    // stream rules out a further line for each second of the countdown.
    EXPECT_EQ(cli.Err(),
              " Checking " + bad + " ...\n" + "error: Unable to open requested URL - " + bad +
                  " (Connection refused)\n" +
                  " Done  :  Checking next web page in 0002 secs.  :  Download Attempts 1  :  "
                  "Download Errors 1 \n" +
                  " Checking " + Url("/news.html") + " ...\n" +
                  " Search Halted  :  Download Attempts 2  :  Download Errors 1 \n");
}

TEST_F(CliTest, SitesPastTheTwentiethAreLeftOutWithANote) {
    std::string sites;
    // Numbers run from 0 to 20, so no-scheme-20 is the twenty-first site. The names lack a scheme
    // and each counts as a download error, which gives 20 attempts and 20 errors without any
    // server.
    for (int i = 0; i < 21; ++i)
        sites += "no-scheme-" + std::to_string(i) + "\n";
    Lists(sites, "x\n");
    CliProcess cli(Args({"--once", "--rate", "0"}));
    ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
    // rfind with position 0 can match only at the start, so this asks whether the note comes
    // before everything else on the stream.
    EXPECT_EQ(cli.Err().rfind("Only the first 20 web sites are monitored; 1 more in the web "
                              "sites file were left out.\n",
                              0),
              0u)
        << cli.Err();
    EXPECT_NE(cli.Err().find("Download Attempts 20  :  Download Errors 20 \n"), std::string::npos);
    EXPECT_EQ(cli.Err().find("no-scheme-20"), std::string::npos);
}

TEST_F(CliTest, EmptyListsEndWithTheProgramsMessage) {
    struct Case {
        const char* sites;
        const char* words;
        const char* message;
    };
    // A null site list stands for a missing file and "" for one that exists but is empty; both
    // must give the same message.
    const Case cases[] = {
        {nullptr, "stock\n", "A web site must be entered to perform a search\n"},
        {"", "stock\n", "A web site must be entered to perform a search\n"},
        {"http://127.0.0.1:9/\n", "",
         "A search word or phrase must be entered to perform a search\n"},
    };
    for (const Case& c : cases) {
        // The cases share one data folder, so the file from the case before has to go, or the null
        // case would not find it missing. Removing a file that does not exist is no error here.
        std::filesystem::remove(data.File("websites.dat"));
        if (c.sites)
            data.Write("websites.dat", c.sites);
        data.Write("words.dat", c.words);
        CliProcess cli(Args({"--once"}));
        EXPECT_EQ(cli.Wait(10s), 1);
        EXPECT_EQ(cli.Out(), "");
        // The message first; the hint that follows it is CliListTest's.
        EXPECT_EQ(cli.Err().rfind(c.message, 0), 0u) << cli.Err();
    }
}

TEST_F(CliTest, BadUsageExitsWithTwo) {
    // Covers unknown options, a stray argument, missing or empty values, numbers that are not
    // numbers, have trailing text or lie out of range, and unknown mode names. Keep every entry
    // non-empty, because the failure text reads args[0].
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},         {"stray"},
        {"--rate"},          {"--rate", "abc"},
        {"--rate", "-1"},    {"--rate", "10000"},
        {"--rate=1x"},       {"--data-dir"},
        {"--data-dir", ""},  {"--smtp-security", "ssl"},
        {"--smtp-security"}, {"--smtp-password-file", ""},
        {"--mode"},          {"--mode", "html"},
    };
    for (const auto& args : cases) {
        CliProcess cli(args);
        EXPECT_EQ(cli.Wait(10s), 2) << args[0];
        EXPECT_EQ(cli.Out(), "");
        EXPECT_NE(cli.Err().find("--help"), std::string::npos);
    }
    CliProcess help({"--help"});
    EXPECT_EQ(help.Wait(10s), 0);
    // Named as it was started, so that its examples can be typed as they are.
    EXPECT_EQ(help.Out().rfind("Usage: " + CliProcess::Program() + " [--data-dir DIR]", 0), 0u);
    EXPECT_NE(help.Out().find("--smtp-security MODE"), std::string::npos);
    CliProcess version({"--version"});
    EXPECT_EQ(version.Wait(10s), 0);
    // Only the prefix is compared, so a new version number does not break the test.
    EXPECT_EQ(version.Out().rfind("tarvolk-cli ", 0), 0u);
}

TEST_F(CliTest, SigtermAbortsAStalledDownloadAndEndsAtOnce) {
    Lists(Url("/stall") + "\n", "stock\n");
    // Without --once the program goes on until it is stopped, so only the signal can end this run
    // within the limit.
    CliProcess cli(Args({}));
    ASSERT_TRUE(cli.WaitForStderr(" Checking", 10s));
    // The status line is printed before the page's text has arrived. This pause gives the first
    // line time to come in, as the record expected below depends on it.
    std::this_thread::sleep_for(200ms);
    const auto start = Clock::now();
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Wait(2s), 0);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(cli.Out(), Record("stock", Url("/stall"), "STOCK")); // the lines before are searched
    // What a service manager's stop leaves: the site named, and no download error.
    EXPECT_NE(cli.Err().find("error: Download ended as the program was closing - " + Url("/stall") +
                             "\n"),
              std::string::npos)
        << cli.Err();
    // The aborted download stays counted as an attempt but not as an error.
    EXPECT_NE(cli.Err().find(" Search Halted  :  Download Attempts 1  :  Download Errors 0 \n"),
              std::string::npos);
}

TEST_F(CliTest, SigintStopsAfterTheCycleAndASecondOneAtOnce) {
    Lists(Url("/news.html") + "\n", "stock\n");
    {
        CliProcess cli(Args({"--rate", "30"}));
        // Waiting for the pause line puts the signal inside the 30 second countdown. Ending within
        // 1.5 seconds then shows that the rest of the pause is dropped.
        ASSERT_TRUE(cli.WaitForStderr(" Done  :  Checking next web page in 0030 secs.", 10s));
        const auto start = Clock::now();
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.Wait(3s), 0);
        EXPECT_LT(Clock::now() - start, 1500ms); // the countdown's current second
        EXPECT_NE(cli.Err().find(" Search Halted  :  Download Attempts 1  :  Download Errors 0 \n"),
                  std::string::npos);
    }
    // The inner block has already destroyed the first process, so the lists can be rewritten for a
    // second run in the same folder.
    Lists(Url("/stall") + "\n", "stock\n");
    CliProcess cli(Args({}));
    ASSERT_TRUE(cli.WaitForStderr(" Checking", 10s));
    cli.Signal(SIGINT); // the download still stalls: the stop waits for it...
    // Ordinary signals do not queue: two SIGINTs sent back to back could merge into one while the
    // first is still pending. The gap lets the program take them separately.
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    cli.Signal(SIGINT); // ...until the second one
    EXPECT_EQ(cli.Wait(2s), 0);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_NE(cli.Err().find(" Search Halted "), std::string::npos);
}

TEST_F(CliTest, EmailOnMailsEachNewRecordAndOffMailsNothing) {
    SmtpSink sink;
    const std::string news = Url("/news.html");
    Lists(news + "\r\n", "Stock Market\r\nstock\r\n");
    // The four lines are the server with its port, the sender, the recipient and the switch. The
    // switch is written "Email On" here and "emailoff" in lower case with a space further down, so
    // its case must not matter.
    data.Write("email.dat", "127.0.0.1:" + std::to_string(sink.Port()) +
                                "\r\nwatcher@example.org\r\nme@example.org\r\nEmail On\r\n");
    {
        CliProcess cli(Args({"--once", "--rate", "0"}));
        EXPECT_EQ(cli.Wait(20s), 0);
        EXPECT_EQ(cli.Out(), Record("Stock Market", news, "prices on the STOCK MARKET fell") +
                                 Record("stock", news, "<b>STOCK</b> up"));
        // One status line per alert, before it goes out, and no error.
        std::size_t sending = 0;
        // Each round searches from one place past the last hit; without the ++at the loop would
        // find the same line forever.
        for (std::size_t at = 0;
             (at = cli.Err().find(" Sending email alert...\n", at)) != std::string::npos; ++at)
            ++sending;
        EXPECT_EQ(sending, 2u);
        EXPECT_EQ(cli.Err().find("error: "), std::string::npos) << cli.Err();
    }
    // The sink may still be taking in mail when the program has ended, hence the wait. The size is
    // asserted because the checks below index the first two messages, which must come in the order
    // of the records.
    ASSERT_TRUE(sink.WaitForMessages(2, 5s));
    const auto messages = sink.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("Subject: Stock Market found - Email Alert\r\n"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("Subject: stock found - Email Alert\r\n"), std::string::npos);
    EXPECT_NE(messages[0].find("To: me@example.org"), std::string::npos);

    data.Write("email.dat", "127.0.0.1:" + std::to_string(sink.Port()) +
                                "\r\nwatcher@example.org\r\nme@example.org\r\nemail off\r\n");
    CliProcess off(Args({"--once", "--rate", "0"}));
    EXPECT_EQ(off.Wait(20s), 0);
    EXPECT_EQ(off.Err().find(" Sending email alert..."), std::string::npos);
    EXPECT_EQ(sink.Messages().size(), 2u);
}

// Page text and addresses come from outside: none of their control characters reach the
// terminal, on either stream.
TEST_F(CliTest, ControlCharactersFromOutsideArePrintedEscaped) {
    const std::string page = Url("/controls");
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    const std::string bad = closed + "\x1b[2J\x9b"; // and a byte some terminals take as C1
    Lists(page + "\r\n" + bad + "\r\n", "stock\r\n");
    CliProcess cli(Args({"--once", "--rate", "0"}));
    ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
    EXPECT_EQ(cli.Out(), Record("stock", page,
                                "STOCK \\x1b]0;title\\x07\\x1b[2j\\x08\\x7f \\u009b "
                                "caf\xc3\xa9\tend"));
    // An address keeps its case, so the J stays a capital. The lone byte 9B is not valid UTF-8 and
    // is shown as a byte, \x9b, not as a character.
    const std::string escapedBad = closed + "\\x1b[2J\\x9b";
    EXPECT_NE(cli.Err().find(" Checking " + escapedBad + " ...\n"), std::string::npos) << cli.Err();
    // (the error entry shows the address as valid UTF-8)
    EXPECT_NE(cli.Err().find("error: Unable to open requested URL - " + closed + "\\x1b[2J"),
              std::string::npos)
        << cli.Err();
    for (const std::string& stream : {cli.Out(), cli.Err()}) {
        // The bytes must be read as unsigned: where char is signed, those of é would be negative
        // and fail the comparison with 0x20. Other bytes above 0x7f may pass, since UTF-8 text
        // needs them.
        for (const unsigned char c : stream)
            EXPECT_TRUE(c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f && c != 0x9b))
                << "byte " << int(c);
    }
}

TEST_F(CliTest, WithoutItsDownloadLibraryItSaysSoAndEndsWithOne) {
    Lists(Url("/news.html") + "\n", "stock\n");
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The preloaded library makes libcurl's setup fail. In an AddressSanitizer build the runtime
    // expects to be loaded first and would stop the program over the preload, so that check is
    // turned off, after any options already set.
    CliProcess cli(Args({"--once"}), {std::string("LD_PRELOAD=") + TARVOLK_CURL_INIT_FAILS,
                                      "ASAN_OPTIONS=" + asan + ":verify_asan_link_order=0"});
    EXPECT_EQ(cli.Wait(10s), 1);
    EXPECT_EQ(cli.Out(), "");
    // The error is the whole stream: no " Checking" line comes before it, so the program gives up
    // before it tries a page.
    EXPECT_EQ(cli.Err(), "error: The download library (libcurl) could not be set up, so no web "
                         "page can be checked.\n");
}

TEST_F(CliTest, UnreachableMailServerIsAnErrorLine) {
    // The port is kept in a variable because the expected error line has to name the same one.
    const int closed = ClosedPort();
    Lists(Url("/news.html") + "\r\n", "stock\r\n");
    data.Write("email.dat", "127.0.0.1:" + std::to_string(closed) +
                                "\r\nwatcher@example.org\r\nme@example.org\r\nemail on\r\n");
    CliProcess cli(Args({"--once", "--rate", "0"}));
    // An alert that cannot be delivered is reported but leaves the exit status at 0.
    EXPECT_EQ(cli.Wait(20s), 0);
    EXPECT_NE(cli.Err().find("error: SMTP Host is unreacheable, can't send email alert. (the "
                             "connection to 127.0.0.1 port " +
                             std::to_string(closed) + " was refused)\n"),
              std::string::npos)
        << cli.Err();
}

} // namespace

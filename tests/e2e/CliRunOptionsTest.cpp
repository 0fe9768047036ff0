// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli's own run options from outside: the stop that answers (Ctrl+C, then Ctrl+C again),
// the per-site status table, the kept history with --history and --since, and the files of the
// data directory (a FIFO in a file's place, programs that share the history).
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Used by the page that is served and by the expected count, so the two cannot drift apart. With
// 20 sites it gives 2,000 records a run.
constexpr int kWords = 100;

// Gives w1000 to w1099, all of one length, so that no word is part of another. Without the 1000,
// w1 would also be found inside w10.
std::string Word(int i) {
    return "w" + std::to_string(1000 + i);
}

// One server serves the whole suite, while googletest builds a new fixture object, and with it a
// new data folder, for each test. Tests therefore share no lists or history, only the pages.
class CliRunOptions : public ::testing::Test {
protected:
    // Runs once, before the first test. The variable keeps a proxy set on the machine from being
    // used for the loopback addresses.
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        // Owned by the suite and deleted in TearDownTestSuite. The 10 s of the stalling route is
        // far above the 2 s in which the second Ctrl+C must end the run, so a run that sat out the
        // stall would be noticed.
        s_server = new LocalServer([](LocalServer& server) {
            server.AddStallingRoute("/stall", "stock before the stall\n", 10s);
            httplib::Server& http = server.Http();
            http.Get("/news", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("Stock prices, up\n", "text/html");
            });
            // A line for each word, long enough that three runs rotate the history.
            http.Get("/words", [](const httplib::Request&, httplib::Response& res) {
                // Each line is 407 bytes: the word (5), a space, 400 fillers and the line end. The
                // 100 lines make 40,700 bytes, and each holds one word of the list.
                std::string page;
                for (int i = 0; i < kWords; ++i)
                    page += Word(i) + " " + std::string(400, 'x') + "\n";
                res.set_content(page, "text/html");
            });
        });
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    // Puts the test's own folder in front. Args({}) is thus a plain continuous run with no other
    // option.
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data-dir", data.Path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Usable only between SetUpTestSuite and TearDownTestSuite, while the server exists.
    static std::string Url(const std::string& path) { return s_server->Url(path); }

    static LocalServer* s_server;
    TempDataDir data;
};

LocalServer* CliRunOptions::s_server = nullptr;

// The first Ctrl+C says it waits for the download; the second ends it at once, and what it read
// is still searched.
TEST_F(CliRunOptions, SecondInterruptEndsTheDownloadAndKeepsWhatItRead) {
    data.Write("websites.dat", Url("/stall") + "\n");
    data.Write("words.dat", "stock\n");
    CliProcess cli(Args({}));
    // The signal has to arrive during a download. The pause after this line gives the text before
    // the stall time to arrive; without that text there would be nothing to search afterwards.
    ASSERT_TRUE(cli.WaitForStderr(" Checking", 10s)) << cli.Err();
    std::this_thread::sleep_for(300ms);
    cli.Signal(SIGINT);
    // The three bytes are the UTF-8 form of the ellipsis. Seeing this line proves that the first
    // signal was handled, so the next one is counted as the second.
    ASSERT_TRUE(cli.WaitForStderr(" Stopping after this download\xe2\x80\xa6 (Ctrl+C again stops "
                                  "at once)\n",
                                  2s))
        << cli.Err();
    std::this_thread::sleep_for(300ms);
    // Taken before the signal is sent, so that the measured time includes its handling.
    const auto start = Clock::now();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(5s), 0) << cli.Err();
    // Stricter than the 5 s of Wait, which only keeps the test from hanging.
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(cli.Out(), "stock found at " + Url("/stall") +
                             " in the following html text: STOCK before the stall\n");
    // The stop is reported as an error line, yet the summary checked next counts one attempt and
    // no download error, because the user ended it.
    EXPECT_NE(cli.Err().find("error: Download stopped by the user - " + Url("/stall") + "\n"),
              std::string::npos)
        << cli.Err();
    EXPECT_NE(cli.Err().find(" Search Halted  :  Download Attempts 1  :  Download Errors 0 \n"),
              std::string::npos)
        << cli.Err();
}

TEST_F(CliRunOptions, StatusTableAfterTheRound) {
    // Nothing listens on this port, so the connection fails and the second site becomes the one
    // real download error.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    // Three outcomes in one round: a page with a match, a server that cannot be reached, and a
    // path without a route, which answers 404.
    data.Write("websites.dat", Url("/news") + "\n" + closed + "\n" + Url("/missing") + "\n");
    data.Write("words.dat", "stock\n");
    CliProcess cli(Args({"--once", "--rate", "0", "--status"}));
    ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
    const std::string& err = cli.Err();
    // The searches below start here, so that the progress lines printed before the table cannot
    // satisfy them.
    const std::size_t table = err.find(" Site status:\n  1. " + Url("/news") + "\n");
    ASSERT_NE(table, std::string::npos) << err;
    // The first and the last occurrence being the same means that there is only one table.
    EXPECT_EQ(table, err.rfind(" Site status:")) << "one table: the round ended with the run";
    // "Stock prices, up" has 16 characters and the line end makes 17.
    EXPECT_NE(err.find(", HTTP 200, 17 bytes\n", table), std::string::npos) << err;
    EXPECT_NE(err.find("failures in a row 0, last match ", table), std::string::npos) << err;
    EXPECT_NE(err.find(" (1 record)\n", table), std::string::npos) << err;
    EXPECT_NE(err.find("  2. " + closed + "\n", table), std::string::npos) << err;
    EXPECT_NE(err.find("failures in a row 1, last match -\n", table), std::string::npos) << err;
    EXPECT_NE(err.find(": Unable to open requested URL - " + closed, table), std::string::npos)
        << err;
    // A page that answers 404 has its entry, but it is no failed download.
    const std::size_t missing = err.find("  3. " + Url("/missing") + "\n", table);
    // The next two searches start at the third entry, because the first one also has "failures in
    // a row 0".
    ASSERT_NE(missing, std::string::npos) << err;
    EXPECT_NE(err.find(", HTTP 404, ", missing), std::string::npos) << err;
    EXPECT_NE(err.find("failures in a row 0, last match -\n", missing), std::string::npos) << err;
    // Only the closed port counts; the 404 is an answer.
    EXPECT_NE(err.find("Download Errors 1 \n"), std::string::npos) << err;
}

// A run stopped before its round ended shows the table at the halt, and the halt line stays
// the last one.
TEST_F(CliRunOptions, TheHaltLineComesAfterTheStatusTable) {
    // The query makes a second address for the same page, so the round still has a site to go when
    // the run is stopped.
    data.Write("websites.dat", Url("/news") + "\n" + Url("/news?2") + "\n");
    data.Write("words.dat", "stock\n");
    CliProcess cli(Args({"--rate", "30", "--status"}));
    // This countdown appears between two pages, so the first site is done and the signal falls
    // into the 30 s pause. The halt line must then show one attempt.
    ASSERT_TRUE(cli.WaitForStderr("Checking next web page in", 10s)) << cli.Err();
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Err();
    const std::string& err = cli.Err();
    const std::size_t table = err.find(" Site status:\n");
    const std::size_t halt =
        err.rfind(" Search Halted  :  Download Attempts 1  :  Download Errors 0 \n");
    ASSERT_NE(table, std::string::npos) << err;
    ASSERT_NE(halt, std::string::npos) << err;
    EXPECT_LT(table, halt) << err;
    // The first line end after the halt line is the last character of the output, so nothing
    // follows it.
    EXPECT_EQ(err.find('\n', halt), err.size() - 1) << err;
}

TEST_F(CliRunOptions, HistoryPrintsWhatRunsKeptSinceADate) {
    // No history is a normal state: status 0, nothing on standard output for a script to read, and
    // the note on standard error.
    CliProcess none(Args({"--history"}));
    EXPECT_EQ(none.Wait(10s), 0);
    EXPECT_EQ(none.Out(), "");
    EXPECT_EQ(none.Err(),
              "tarvolk-cli: no history yet (" + data.File("history.csv").string() + ")\n");

    data.Write("websites.dat", Url("/news") + "\n");
    // Both words are on the one line of /news, so the run keeps two records.
    data.Write("words.dat", "stock\nup\n");
    CliProcess run(Args({"--once"}));
    ASSERT_EQ(run.Wait(20s), 0) << run.Err();
    // An older entry written by hand, with a control character from a page in it.
    const std::string old = "2001-02-03T04:05:06+00:00,http://a.example.org/,x,x found at "
                            "http://a.example.org/ in the following html text: \x1b[2J\n";
    // The header "time,site,word,record" and its line end are 22 characters. Cutting them off the
    // saved file and writing them again in front puts the old entry first, where the oldest
    // belongs.
    data.Write("history.csv",
               "time,site,word,record\n" + old + data.Read("history.csv").substr(22));

    CliProcess all(Args({"--history"}));
    ASSERT_EQ(all.Wait(10s), 0) << all.Err();
    const std::string record =
        "stock found at " + Url("/news") + " in the following html text: STOCK prices, up\n";
    // rfind with position 0 matches only at the start, so the old entry must be printed first,
    // with its control character escaped.
    ASSERT_EQ(all.Out().rfind("2001-02-03T04:05:06+00:00  x found at http://a.example.org/ in the "
                              "following html text: \\x1b[2J\n",
                              0),
              0u)
        << all.Out();
    EXPECT_NE(all.Out().find("  " + record), std::string::npos) << all.Out();
    EXPECT_NE(all.Out().find("  up found at "), std::string::npos) << all.Out();

    CliProcess since(Args({"--history", "--since", "2002-01-01"}));
    ASSERT_EQ(since.Wait(10s), 0) << since.Err();
    // The two records of the run just made; the entry of 2001 is before the given date.
    EXPECT_EQ(std::count(since.Out().begin(), since.Out().end(), '\n'), 2) << since.Out();
    EXPECT_EQ(since.Out().find("2001-02-03"), std::string::npos);

    // A date that cannot be read, --since without --history, and --history with a run or a list
    // command all end with status 2. The first element names its type because the loop takes the
    // type of the whole list from it.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--history", "--since", "yesterday"},
          {"--since", "2002-01-01"},
          {"--history", "--once"},
          {"--history", "--list"}}) {
        CliProcess cli(Args(bad));
        EXPECT_EQ(cli.Wait(10s), 2) << bad.back();
        EXPECT_NE(cli.Err().find("--help"), std::string::npos);
    }
}

// A FIFO where a data file should be is named and never waited on.
TEST_F(CliRunOptions, AFifoListFileEndsTheCallWithOneAndItsName) {
    for (const char* list : {"websites.dat", "words.dat"}) {
        TempDataDir dir;
        dir.Write("websites.dat", Url("/news") + "\r\n");
        dir.Write("words.dat", "stock\r\n");
        // mkfifo fails when the name is taken, so the regular file has to go first. The other list
        // stays valid, and the message can only be about this one.
        std::filesystem::remove(dir.File(list));
        ASSERT_EQ(::mkfifo(dir.File(list).c_str(), 0600), 0);
        const std::string said = dir.File(list).string() + " is not a regular file";
        // One call that reads the lists, one that changes them and one that runs, as each must
        // notice the FIFO.
        for (const std::vector<std::string>& call :
             {std::vector<std::string>{"--list"}, {"--add-word", "more"}, {"--once"}}) {
            std::vector<std::string> args = {"--data-dir", dir.Path().string()};
            args.insert(args.end(), call.begin(), call.end());
            CliProcess cli(args);
            // Opening a FIFO to read normally blocks until somebody writes, and nobody does here.
            // A program that opened it that way would not finish within the wait.
            EXPECT_EQ(cli.Wait(10s), 1) << list << " " << call[0];
            EXPECT_NE(cli.Err().find(said), std::string::npos) << cli.Err();
            // The list is refused before any change is worked on, so not even "Added more to list"
            // appears.
            EXPECT_EQ(cli.Out(), "");
        }
    }
}

TEST_F(CliRunOptions, AFifoHistoryIsNamedAndTheRunGoesOn) {
    data.Write("websites.dat", Url("/news") + "\r\n");
    data.Write("words.dat", "stock\r\n");
    // Unlike a list, the history is not needed to monitor: the record still goes to standard
    // output and the run ends with 0.
    ASSERT_EQ(::mkfifo(data.File("history.csv").c_str(), 0600), 0);
    CliProcess cli(Args({"--once"}));
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("stock found at " + Url("/news")), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Err().find("error: Could not add to the history: " +
                             data.File("history.csv").string() + " is not a regular file"),
              std::string::npos)
        << cli.Err();

    // With --history the file is what was asked for, so here the same FIFO gives status 1.
    CliProcess history(Args({"--history"}));
    EXPECT_EQ(history.Wait(10s), 1);
    EXPECT_NE(history.Err().find("history.csv is not a regular file; it is left out"),
              std::string::npos)
        << history.Err();
}

// Three runs at once on one data directory, 2,000 records each: the history keeps all 6,000,
// across its rotations.
TEST_F(CliRunOptions, ThreeRunsAtOnceKeepEveryRecordInTheHistory) {
    // Twenty queries of one route count as twenty sites. Each page holds all 100 words, which
    // makes 2,000 records a run.
    std::string sites;
    for (int i = 0; i < 20; ++i)
        sites += Url("/words?" + std::to_string(i)) + "\r\n";
    std::string words;
    for (int i = 0; i < kWords; ++i)
        words += Word(i) + "\r\n";
    data.Write("websites.dat", sites);
    data.Write("words.dat", words);

    // Held by pointer, so that a growing vector leaves each running process object where it is.
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(std::make_unique<CliProcess>(Args({"--once", "--rate", "0"})));
    // Each is read on its own thread, so that none waits on a full pipe while another runs.
    std::vector<int> status(runs.size(), -1);
    // Each thread writes only its own element of status, which has its full size before the first
    // one starts, so no lock is needed. The index is captured by value because the loop goes on
    // changing it.
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < runs.size(); ++i)
        readers.emplace_back([&, i] { status[i] = runs[i]->Wait(60s); });
    for (std::thread& reader : readers)
        reader.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(status[i], 0) << runs[i]->Err();
        // A record that could not be added is reported with the word "history" on standard error,
        // so its absence means that no run gave one up.
        EXPECT_EQ(runs[i]->Err().find("history"), std::string::npos) << runs[i]->Err();
    }

    CliProcess history(Args({"--history"}));
    ASSERT_EQ(history.Wait(20s), 0) << history.Err();
    const std::string& out = history.Out();
    // One line a record: 3 runs of 20 sites with 100 words make 6,000. A lost or doubled record
    // changes the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3 * 20 * kWords);
    // Shows that the count above was read across at least one rotation and not from a single file.
    EXPECT_TRUE(data.Exists("history.1.csv")) << "the history did not rotate";
}

// A reader that goes away (tarvolk-cli | head -1) ends a continuous run at the first record it
// cannot take, with status 1 and the reason on standard error.
TEST_F(CliRunOptions, AClosedStandardOutputEndsTheRunWithOne) {
    data.Write("websites.dat", Url("/news") + "\r\n");
    data.Write("words.dat", "stock\r\n");
    CliProcess cli(Args({}));
    // Closes the reading end while the run goes on. A write then fails with "Broken pipe"; the
    // default action of SIGPIPE would end the program before it could give the reason, and the
    // checks below would fail.
    cli.CloseOut();
    EXPECT_EQ(cli.Wait(10s), 1) << cli.Err();
    EXPECT_NE(cli.Err().find("tarvolk-cli: cannot write to standard output (Broken pipe); "
                             "stopping\n"),
              std::string::npos)
        << cli.Err();
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli and the files of its data directory: a FIFO where a settings file or the history
// should be is named and never waited on, and programs that share the directory keep every
// record of the history.
#include "CliProcess.h"
#include "LocalServer.h"
#include "TempDataDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

constexpr int kWords = 100;

std::string Word(int i) {
    return "w" + std::to_string(1000 + i);
}

class CliDataFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        s_server = new LocalServer([](httplib::Server& http) {
            http.Get("/news", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("Stock prices, up\n", "text/html");
            });
            // A line for each word, long enough that three runs rotate the history.
            http.Get("/words", [](const httplib::Request&, httplib::Response& res) {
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
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data-dir", data.Path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    static std::string Url(const std::string& path) { return s_server->Url(path); }

    static LocalServer* s_server;
    TempDataDir data;
};

LocalServer* CliDataFiles::s_server = nullptr;

} // namespace

TEST_F(CliDataFiles, AFifoListFileEndsTheCallWithOneAndItsName) {
    for (const char* list : {"websites.dat", "words.dat"}) {
        TempDataDir dir;
        dir.Write("websites.dat", Url("/news") + "\r\n");
        dir.Write("words.dat", "stock\r\n");
        std::filesystem::remove(dir.File(list));
        ASSERT_EQ(::mkfifo(dir.File(list).c_str(), 0600), 0);
        const std::string said = dir.File(list).string() + " is not a regular file";
        for (const std::vector<std::string>& call :
             {std::vector<std::string>{"--list"}, {"--add-word", "more"}, {"--once"}}) {
            std::vector<std::string> args = {"--data-dir", dir.Path().string()};
            args.insert(args.end(), call.begin(), call.end());
            CliProcess cli(args);
            EXPECT_EQ(cli.Wait(10s), 1) << list << " " << call[0];
            EXPECT_NE(cli.Err().find(said), std::string::npos) << cli.Err();
            EXPECT_EQ(cli.Out(), "");
        }
    }
}

TEST_F(CliDataFiles, AFifoHistoryIsNamedAndTheRunGoesOn) {
    data.Write("websites.dat", Url("/news") + "\r\n");
    data.Write("words.dat", "stock\r\n");
    ASSERT_EQ(::mkfifo(data.File("history.csv").c_str(), 0600), 0);
    CliProcess cli(Args({"--once"}));
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("stock found at " + Url("/news")), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Err().find("error: Could not add to the history: " +
                             data.File("history.csv").string() + " is not a regular file"),
              std::string::npos)
        << cli.Err();

    CliProcess history(Args({"--history"}));
    EXPECT_EQ(history.Wait(10s), 1);
    EXPECT_NE(history.Err().find("history.csv is not a regular file; it is left out"),
              std::string::npos)
        << history.Err();
}

// Three runs at once on one data directory, 2,000 records each: the history keeps all 6,000,
// across its rotations.
TEST_F(CliDataFiles, ThreeRunsAtOnceKeepEveryRecordInTheHistory) {
    std::string sites;
    for (int i = 0; i < 20; ++i)
        sites += Url("/words?" + std::to_string(i)) + "\r\n";
    std::string words;
    for (int i = 0; i < kWords; ++i)
        words += Word(i) + "\r\n";
    data.Write("websites.dat", sites);
    data.Write("words.dat", words);

    std::vector<std::unique_ptr<CliProcess>> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(std::make_unique<CliProcess>(Args({"--once", "--rate", "0"})));
    // Each is read on its own thread, so that none waits on a full pipe while another runs.
    std::vector<int> status(runs.size(), -1);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < runs.size(); ++i)
        readers.emplace_back([&, i] { status[i] = runs[i]->Wait(60s); });
    for (std::thread& reader : readers)
        reader.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(status[i], 0) << runs[i]->Err();
        EXPECT_EQ(runs[i]->Err().find("history"), std::string::npos) << runs[i]->Err();
    }

    CliProcess history(Args({"--history"}));
    ASSERT_EQ(history.Wait(20s), 0) << history.Err();
    const std::string& out = history.Out();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3 * 20 * kWords);
    EXPECT_TRUE(data.Exists("history.1.csv")) << "the history did not rotate";
}

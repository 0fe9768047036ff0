// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli downloads with the limits that its documentation states, not shorter ones: a page
// of about 24 MiB is read whole, and so is one whose server pauses for 8 seconds in the middle
// of the body (the stall time-out is 60 seconds), each page's last line holding the word; and a
// connection that never completes is not given up within the first seconds.
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/UnansweredPort.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

std::string BigPage() {
    std::string page;
    page.reserve(std::size_t{25} << 20);
    const std::string line(127, 'x');
    while (page.size() < (std::size_t{24} << 20))
        page += line + "\n";
    return page + "stock at the end\n";
}

TEST(CliFetchLimitsTest, LargeAndPausingPagesAreReadWhole) {
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    const std::string big = BigPage();
    LocalServer server([&big](httplib::Server& http) {
        http.Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
            res.set_content(big, "application/octet-stream");
        });
        http.Get("/pause", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset == 0) {
                                                     sink.write("first half\n", 11);
                                                     return true;
                                                 }
                                                 std::this_thread::sleep_for(8s);
                                                 sink.write("stock in the second half\n", 25);
                                                 sink.done();
                                                 return true;
                                             });
        });
    });
    TempDataDir data;
    data.Write("websites.dat", server.Url("/big") + "\r\n" + server.Url("/pause") + "\r\n");
    data.Write("words.dat", "stock\r\n");
    CliProcess cli({"--data-dir", data.Path().string(), "--once", "--rate", "0"});
    ASSERT_EQ(cli.Wait(40s), 0) << cli.Err();
    const std::string prefix = "stock found at ";
    EXPECT_EQ(cli.Out(), prefix + server.Url("/big") +
                             " in the following html text: STOCK at the end\n" + prefix +
                             server.Url("/pause") +
                             " in the following html text: STOCK in the second half\n");
    EXPECT_EQ(cli.Err().find("error:"), std::string::npos) << cli.Err();
}

// The shipped connect time-out (30 seconds) is not waited for here: the fetcher's own test
// shows that the limit it is given holds. This shows that tarvolk-cli does not give up on a
// connection within the first seconds, and that closing ends the attempt at once.
TEST(CliFetchLimitsTest, AConnectionThatNeverCompletesIsNotGivenUpEarly) {
    UnansweredPort port;
    if (!port.Hangs())
        GTEST_SKIP() << "this kernel answers a connection to a full queue";
    TempDataDir data;
    data.Write("websites.dat", port.Url() + "\r\n");
    data.Write("words.dat", "stock\r\n");
    CliProcess cli({"--data-dir", data.Path().string(), "--once", "--rate", "0"},
                   {"no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
    EXPECT_FALSE(cli.WaitForStderr("error:", 3s)) << cli.Err();
    const auto close = std::chrono::steady_clock::now();
    cli.Signal(SIGTERM);
    cli.Wait(10s);
    EXPECT_LT(std::chrono::steady_clock::now() - close, 5s);
}

} // namespace

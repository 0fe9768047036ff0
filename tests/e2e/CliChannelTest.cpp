// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli's alert channel commands: added, listed with secrets masked, removed by the listed
// form, refused with nothing saved, and a test alert whose delivery is the exit status.
#include "tests/support/CliProcess.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct CliRun {
    int exit;
    std::string out;
    std::string err;
};

CliRun Cli(const TempDataDir& data, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", data.Path().string()});
    CliProcess cli(args);
    const int exit = cli.Wait(30s);
    return {exit, cli.Out(), cli.Err()};
}

TEST(CliChannelCommands, AddListRemoveWithSecretsMasked) {
    TempDataDir data;
    const std::string secret = "ntfys://me:hunter2@push.example.org/prices";
    const std::string masked = "ntfys://me:***@push.example.org/prices";
    const std::string json = "json://127.0.0.1:8080/hook";

    CliRun run = Cli(data, {"--add-channel", secret, "--add-channel", json, "--list-channels"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "Added the alert channel " + masked + "\nAdded the alert channel " + json +
                           "\nAlert channels (channels.txt), 2:\n  " + masked + "\n  " + json +
                           "\n");
    EXPECT_EQ(data.Read("channels.txt"), secret + "\n" + json + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(data.File("channels.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--add-channel", json}, "the alert channel " + json + " is in the list already"},
        {{"--add-channel", "ntfy://h.example/a/b"}, "cannot be an alert channel"},
        {{"--remove-channel", "json://127.0.0.1:9/none"}, "no alert channel"},
        {{"--remove-channel", json, "--add-channel", "bad"}, "cannot be an alert channel"},
    };
    for (const auto& c : refused) {
        run = Cli(data, c.args);
        EXPECT_EQ(run.exit, 1) << c.args[1];
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was saved"), std::string::npos) << run.err;
        EXPECT_EQ(data.Read("channels.txt"), secret + "\n" + json + "\n");
    }

    run = Cli(data, {"--remove-channel", masked, "--list-channels"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "Removed the alert channel " + masked +
                           "\nAlert channels (channels.txt), 1:\n  " + json + "\n");
    EXPECT_EQ(data.Read("channels.txt"), json + "\n");
    EXPECT_EQ((run.out + run.err).find("hunter2"), std::string::npos);
}

TEST(CliChannelCommands, TestChannelExitsZeroOnlyWhenDelivered) {
    TempDataDir data;
    RecordingHttpServer server;
    const std::string delivered =
        "json://u:hunter2@127.0.0.1:" + std::to_string(server.Port()) + "/hook";
    CliRun run = Cli(data, {"--test-channel", delivered});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("Delivered."), std::string::npos) << run.out;
    EXPECT_EQ(static_cast<int>(server.Count()), 1);

    run = Cli(data, {"--test-channel",
                     "json://u:hunter2@127.0.0.1:" + std::to_string(ClosedPort()) + "/hook"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("json://u:***@127.0.0.1:"), std::string::npos) << run.err;
    EXPECT_EQ((run.out + run.err).find("hunter2"), std::string::npos);
    EXPECT_FALSE(data.Exists("channels.txt"));
}

// A channel down during a run keeps its alerts in the outbox; the next tarvolk-cli --once sends
// them at its start and ends only once they have gone: each alert arrives once.
TEST(CliChannelCommands, AlertsOfAChannelThatWasDownGoOutAtTheNextStart) {
    TempDataDir data;
    RecordingHttpServer web; // the page
    const int port = ClosedPort();
    data.Write("websites.dat", web.Page() + "\r\n");
    data.Write("words.dat", "stock\r\n");
    CliRun run = Cli(data, {"--add-channel", "json://127.0.0.1:" + std::to_string(port) + "/hook"});
    ASSERT_EQ(run.exit, 0) << run.err;

    run = Cli(data, {"--once", "--rate", "0"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("it will be tried again"), std::string::npos) << run.err;
    EXPECT_TRUE(data.Exists("outbox.json"));

    std::atomic<int> posts{0};
    httplib::Server channel;
    channel.Post("/hook", [&posts](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(channel.bind_to_port("127.0.0.1", port));
    std::thread serving([&channel] { channel.listen_after_bind(); });
    data.Write("words.dat", "market\r\n"); // this run's own alert is another one
    run = Cli(data, {"--once", "--rate", "0"});
    channel.stop();
    serving.join();
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err.find("error:"), std::string::npos) << run.err;
    EXPECT_EQ(posts.load(), 2) << "the waiting alert and this run's";
    EXPECT_FALSE(data.Exists("outbox.json"));
}

} // namespace

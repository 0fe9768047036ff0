// SPDX-License-Identifier: Apache-2.0
// The outbox: an alert that could not be delivered waits in the data directory and goes out
// once, at the next start when its channel is back, after a greylisting mail server asked to
// try later, or not at all after a day (by an injected clock); two programs on one data
// directory never both take one entry. Real peers on 127.0.0.1: an HTTP server started on a
// chosen port, and Debian's aiosmtpd answering 451 to the first RCPT.
#include "session/Outbox.h"
#include "core/ChannelList.h"
#include "core/WexDoc.h"
#include "engine/run/MonitorThread.h"
#include "session/ChannelUrl.h"
#include "session/MonitorSession.h"
#include "session/OutboxSender.h"
#include "session/QuietHours.h"
#include "tests/session/TestFrontEnd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// An HTTP server on a port the test chose, counting the alerts posted to it.
class PortServer {
public:
    explicit PortServer(int port) {
        m_server.Post("/hook", [this](const httplib::Request&, httplib::Response& res) {
            ++m_posts;
            res.set_content("ok", "text/plain");
        });
        if (!m_server.bind_to_port("127.0.0.1", port))
            return;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~PortServer() {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Running() const { return m_thread.joinable(); }
    int Posts() const { return m_posts; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<int> m_posts{0};
};

// One session on the data directory, as a program would run it: start-up, then (when asked)
// one round of the sites, until its alerts are no longer under way.
struct Program {
    explicit Program(const OutboxSender::Timing& timing = {}) {
        MonitorRunConfig config;
        config.timing = {20ms, 2s};
        session.SetRunConfig(config);
        session.Outbox().SetTiming(timing);
    }
    ~Program() { session.Shutdown(); }
    void StartUp() { session.OnInitialUpdate(); }
    bool RunOnce() {
        if (!session.OnSearchStart({0, true, {}}))
            return false;
        return WaitUntil([&] { return front.halts == 1; }, 10s);
    }
    bool Settled() {
        return WaitUntil([&] { return !session.IsSendingToChannels() && !session.IsMailing(); },
                         20s);
    }
    std::size_t Waiting() { return session.Outbox().GetOutbox().Entries().size(); }

    CWexDoc doc;
    TestFrontEnd front;
    MonitorSession session{doc, front};
};

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsStore();
        data.Write("websites.dat", web.Page() + "\r\n");
        data.Write("words.dat", "stock\r\nmarket\r\n");
    }
    void TearDown() override { ResetSettingsStore(); }
    void Channels(const std::vector<std::string>& urls) {
        ChannelList list;
        for (const std::string& url : urls)
            list.Add(url);
        ASSERT_TRUE(list.Save());
    }

    TempDataDir data;
    RecordingHttpServer web; // the page, and a channel that answers as its path says
};

TEST_F(OutboxTest, AChannelDownDuringARunGetsEachAlertOnceAtTheNextStart) {
    const int port = ClosedPort();
    Channels({"json://127.0.0.1:" + std::to_string(port) + "/hook"});
    {
        Program down;
        down.StartUp();
        ASSERT_TRUE(down.RunOnce());
        ASSERT_TRUE(down.Settled());
        EXPECT_EQ(down.Waiting(), 2u) << "both records wait";
        ASSERT_EQ(down.front.errors.size(), 2u);
        EXPECT_NE(down.front.errors[0].find("it will be tried again"), std::string::npos)
            << down.front.errors[0];
    }
    PortServer up(port);
    ASSERT_TRUE(up.Running());
    {
        Program next;
        next.StartUp(); // the outbox goes out at once, before any run
        ASSERT_TRUE(WaitUntil([&] { return up.Posts() == 2; }, 10s));
        ASSERT_TRUE(next.Settled());
        EXPECT_EQ(next.Waiting(), 0u);
        EXPECT_FALSE(data.Exists(Outbox::kFileName));
    }
    {
        Program again;
        again.StartUp();
        RunEventsFor(300ms);
    }
    EXPECT_EQ(up.Posts(), 2) << "each alert arrives once";
}

TEST_F(OutboxTest, APermanentFailureIsNotTriedAgainAndATemporaryOneAtMostADay) {
    Channels({web.Url("json", "/status/404"), web.Url("json", "/status/429")});
    std::int64_t now = 1'700'000'000;
    Program program;
    program.session.Outbox().SetClock([&now] { return now; });
    program.StartUp();
    ASSERT_TRUE(program.RunOnce());
    ASSERT_TRUE(program.Settled());
    // Two records to each channel: the 404 ones have ended, the 429 ones wait 30 s (more than
    // the 7 s the server asked for).
    std::vector<Outbox::Entry> waiting = program.session.Outbox().GetOutbox().Entries();
    ASSERT_EQ(waiting.size(), 2u);
    for (const Outbox::Entry& entry : waiting) {
        EXPECT_EQ(entry.channel, web.Url("json", "/status/429"));
        EXPECT_EQ(entry.due, now + 30);
        EXPECT_TRUE(entry.claimedBy.empty());
    }
    const std::size_t posted = web.Count();
    EXPECT_EQ(posted, 4u);

    now += 30;
    program.session.Outbox().Start();
    ASSERT_TRUE(WaitUntil([&] { return web.Count() == posted + 2; }, 10s));
    ASSERT_TRUE(program.Settled());
    for (const Outbox::Entry& entry : program.session.Outbox().GetOutbox().Entries())
        EXPECT_EQ(entry.due, now + 60) << "the wait doubles";

    const std::size_t errors = program.front.errors.size();
    now += 25 * 3600;
    program.session.Outbox().Start();
    ASSERT_TRUE(WaitUntil([&] { return program.Waiting() == 0; }, 10s));
    ASSERT_TRUE(program.Settled());
    ASSERT_EQ(program.front.errors.size(), errors + 2);
    for (std::size_t i = errors; i < program.front.errors.size(); ++i)
        EXPECT_NE(program.front.errors[i].find("could not be delivered for 24 hours"),
                  std::string::npos)
            << program.front.errors[i];
    EXPECT_EQ(web.Count(), posted + 4) << "the 404 channel was never tried again";
}

// Local time today at HH:MM, plus `days`.
std::int64_t LocalTime(int hour, int minute, int days = 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    local.tm_mday += days;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

TEST(QuietHoursTest, SaysWhenTheQuietHoursEnd) {
    const auto overnight = QuietHours::Parse("22:00-07:00");
    const auto lunch = QuietHours::Parse("12:00-13:30");
    ASSERT_TRUE(overnight && lunch);
    const struct {
        const QuietHours& hours;
        std::int64_t now;
        std::optional<std::int64_t> end;
    } cases[] = {
        {*overnight, LocalTime(23, 0), LocalTime(7, 0, 1)},
        {*overnight, LocalTime(3, 15), LocalTime(7, 0)},
        {*overnight, LocalTime(7, 0), std::nullopt},
        {*overnight, LocalTime(21, 59), std::nullopt},
        {*lunch, LocalTime(12, 0), LocalTime(13, 30)},
        {*lunch, LocalTime(13, 30), std::nullopt},
        {*lunch, LocalTime(11, 0), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hours.EndIfQuiet(c.now), c.end) << c.now;
    for (const char* bad : {"22-07", "24:00-07:00", "22:00", "22:60-07:00", "ab:cd-07:00"})
        EXPECT_FALSE(QuietHours::Parse(bad)) << bad;
    EXPECT_FALSE(ChannelUrl("json://127.0.0.1:9/x?quiet=late").Valid());
}

// In the channel's quiet hours the alerts wait in the outbox and go out together at their end.
TEST_F(OutboxTest, QuietHoursHoldTheAlertsUntilTheyEnd) {
    Channels({web.Url("json", "/night?quiet=22:00-07:00")});
    std::int64_t now = LocalTime(23, 0);
    Program program;
    program.session.Outbox().SetClock([&now] { return now; });
    program.StartUp();
    ASSERT_TRUE(program.RunOnce());
    ASSERT_TRUE(program.Settled());
    RunEventsFor(200ms);
    EXPECT_EQ(web.Count(), 0u);
    const std::vector<Outbox::Entry> waiting = program.session.Outbox().GetOutbox().Entries();
    ASSERT_EQ(waiting.size(), 2u);
    for (const Outbox::Entry& entry : waiting)
        EXPECT_EQ(entry.due, LocalTime(7, 0, 1));

    now = LocalTime(6, 59, 1);
    program.session.Outbox().Start();
    RunEventsFor(200ms);
    EXPECT_EQ(web.Count(), 0u) << "still quiet";
    now = LocalTime(7, 0, 1);
    program.session.Outbox().Start();
    ASSERT_TRUE(WaitUntil([&] { return web.Count() == 2; }, 10s));
    ASSERT_TRUE(program.Settled());
    EXPECT_EQ(program.Waiting(), 0u);
    EXPECT_TRUE(program.front.errors.empty());
}

TEST(OutboxClaims, TwoProgramsNeverBothTakeOneEntry) {
    TempDataDir data;
    Outbox first("first");
    Outbox second("second");
    const auto all = [](const Outbox::Entry&) { return true; };
    Alert alert;
    alert.word = "stock";
    const std::optional<std::string> id = first.Add("json://127.0.0.1:9/x", alert, 1000);
    ASSERT_TRUE(id);
    EXPECT_TRUE(second.ClaimDue(1000, all).empty()) << "the first is trying it";
    ASSERT_TRUE(first.Reschedule(*id, 1030));
    EXPECT_TRUE(second.ClaimDue(1029, all).empty()) << "not due yet";
    EXPECT_EQ(second.ClaimDue(1030, all).size(), 1u);
    EXPECT_TRUE(first.ClaimDue(1030, all).empty()) << "the second is trying it";
    // A claim of a program that ended without giving it back runs out.
    EXPECT_EQ(first.ClaimDue(1030 + Outbox::kClaimSeconds, all).size(), 1u);
    ASSERT_TRUE(first.Remove(*id));
    EXPECT_TRUE(second.Entries().empty());
}

// A server that greylists (451 to the first RCPT) gets the alert again, and takes it.
TEST_F(OutboxTest, AGreylistedMailIsTriedAgainAndDelivered) {
    TempDataDir mailDir; // the server's folder, not a data directory
    ::setenv("TARVOLK_DATA_DIR", data.Path().c_str(), 1);
    const int port = ClosedPort();
    ChildProcess server(TARVOLK_SYSTEM_PYTHON, {TARVOLK_GREYLISTING_SMTP_SERVER,
                                                mailDir.Path().string(), std::to_string(port)});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(WaitUntil([&] { return AcceptsConnections(port); }, 20s))
        << "the aiosmtpd server did not start (is python3-aiosmtpd installed?)";
    data.Write("words.dat", "stock\r\n");
    data.Write("email.dat", "127.0.0.1:" + std::to_string(port) +
                                "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    OutboxSender::Timing quick;
    quick.firstRetry = 1s;
    {
        Program program(quick);
        program.StartUp();
        ASSERT_TRUE(program.RunOnce());
        const auto message = mailDir.Path() / "message-1.eml";
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(message); }, 20s))
            << "errors: " << (program.front.errors.empty() ? "" : program.front.errors[0]);
        ASSERT_TRUE(program.Settled());
        ASSERT_EQ(program.front.errors.size(), 1u);
        EXPECT_NE(program.front.errors[0].find("try again later"), std::string::npos)
            << program.front.errors[0];
        EXPECT_NE(program.front.errors[0].find("will be tried again"), std::string::npos)
            << program.front.errors[0];
        EXPECT_EQ(program.Waiting(), 0u);
    }
    server.EndInput(5s);
}

} // namespace

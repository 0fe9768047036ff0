// SPDX-License-Identifier: Apache-2.0
// Closing tarvolk-cli (SIGTERM, or a second SIGINT) in each phase of a run: while a download
// stalls, while a large page is searched, while an email alert waits for a server that says
// nothing, and during the countdown. Each must end at once with exit status 0 and the halt
// line, leave the settings files exactly as they were, and (in the sanitizer builds) draw no
// sanitizer report. The goal is 2 s; the test allows 5 s and prints what it measured.
#include "tests/support/CliProcess.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/ShutdownPages.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Peer = RawHttpServer::Peer;
namespace fs = std::filesystem;

enum class Phase { Download, Search, EmailWait, Countdown };
enum class Close { Sigterm, SecondSigint };

struct ShutdownCase {
    Phase phase;
    Close close;
};

std::string Name(const ShutdownCase& c) {
    const char* phases[] = {"Download", "Search", "EmailWait", "Countdown"};
    return std::string(phases[static_cast<int>(c.phase)]) +
           (c.close == Close::Sigterm ? "Sigterm" : "SecondSigint");
}

void PrintTo(const ShutdownCase& c, std::ostream* os) {
    *os << Name(c);
}

// A TCP server that accepts and then never says a word (an SMTP server that stalls).
class SilentServer {
public:
    SilentServer()
        : m_server([this](Peer& p) {
              ++m_accepted;
              p.Hang();
          }) {}
    std::string Address() const {
        const std::string url = m_server.Url("");
        return url.substr(url.find("127.0.0.1"));
    }
    int Accepted() const { return m_accepted; }

private:
    std::atomic<int> m_accepted{0};
    RawHttpServer m_server;
};

class CliShutdown : public ::testing::TestWithParam<ShutdownCase> {
protected:
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    }

    void WriteSettings(const std::string& site, const std::string& words,
                       const std::string& email) {
        m_files = {{"websites.dat", site + "\r\n"},
                   {"words.dat", words},
                   {"settings.dat", "30"},
                   {"email.dat", email}};
        for (const auto& [name, bytes] : m_files)
            data.Write(name, bytes);
    }
    void ExpectSettingsUntouched() {
        std::vector<std::string> names;
        // The history (and its lock file) takes each record as it is made, the outbox (and its)
        // keeps an alert that the closing kept from going out; nothing else is written.
        for (const auto& entry : fs::directory_iterator(data.Path())) {
            const std::string name = entry.path().filename().string();
            if (name != "history.csv" && name != "history.csv.lock" && name != "outbox.json" &&
                name != "outbox.json.lock")
                names.push_back(name);
        }
        EXPECT_EQ(names.size(), m_files.size()) << "a file was added to the data directory";
        for (const auto& [name, bytes] : m_files)
            EXPECT_EQ(data.Read(name), bytes) << name;
    }

    TempDataDir data;
    std::map<std::string, std::string> m_files;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds longest) {
    const auto until = Clock::now() + longest;
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST_P(CliShutdown, EndsAtOnceAndLeavesTheSettingsAlone) {
    const ShutdownCase c = GetParam();
    std::atomic<bool> sent{false};
    const ShutdownPage page = c.phase == Phase::Download ? ShutdownPage::Stalls
                              : c.phase == Phase::Search ? ShutdownPage::LongSearch
                                                         : ShutdownPage::Hit;
    RawHttpServer web([&](Peer& p) { ServeShutdownPage(p, page, sent); });
    SilentServer smtp;

    std::string words = "stock\r\n";
    if (c.phase == Phase::Search) {
        words.clear();
        for (int i = 0; i < 100; ++i)
            words += std::string(30, 'w') + "x" + std::to_string(i) + "\r\n";
    }
    const std::string email = smtp.Address() + "\r\nwatcher@example.org\r\nme@example.org\r\n" +
                              (c.phase == Phase::EmailWait ? "email on\r\n" : "email off\r\n");
    WriteSettings(web.Url("/page"), words, email);

    CliProcess cli({"--data-dir", data.Path().string()});
    ASSERT_TRUE(cli.WaitForStderr(" Checking", 10s)) << cli.Err();
    switch (c.phase) {
    case Phase::Download:
    case Phase::Search:
        ASSERT_TRUE(WaitFor([&] { return sent.load(); }, 10s));
        std::this_thread::sleep_for(300ms); // the last bytes read, the search under way
        break;
    case Phase::EmailWait:
        ASSERT_TRUE(cli.WaitForStderr(" Sending email alert...", 10s)) << cli.Err();
        ASSERT_TRUE(WaitFor([&] { return smtp.Accepted() > 0; }, 10s));
        std::this_thread::sleep_for(200ms);
        break;
    case Phase::Countdown:
        ASSERT_TRUE(cli.WaitForStderr("Checking next web page in 0030 secs.", 10s)) << cli.Err();
        std::this_thread::sleep_for(200ms);
        break;
    }

    const auto start = Clock::now();
    if (c.close == Close::Sigterm) {
        cli.Signal(SIGTERM);
    } else {
        cli.Signal(SIGINT); // the stop command: this phase would still run to its end...
        std::this_thread::sleep_for(100ms);
        cli.Signal(SIGINT); // ...the second one closes
    }
    const int status = cli.Wait(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::printf("%s: ended %lld ms after the closing signal\n", Name(c).c_str(),
                static_cast<long long>(took.count()));
    EXPECT_EQ(status, 0) << cli.Err();
    EXPECT_LT(took, 5s);
    EXPECT_NE(cli.Err().find(" Search Halted  :  Download Attempts 1  :  "), std::string::npos)
        << cli.Err();
    for (const char* report : {"Sanitizer", "runtime error:"})
        EXPECT_EQ(cli.Err().find(report), std::string::npos) << cli.Err();
    if (c.phase != Phase::Search) {
        EXPECT_NE(cli.Out().find("STOCK here"), std::string::npos) << cli.Out();
    }
    ExpectSettingsUntouched();
}

INSTANTIATE_TEST_SUITE_P(Phases, CliShutdown,
                         ::testing::Values(ShutdownCase{Phase::Download, Close::Sigterm},
                                           ShutdownCase{Phase::Download, Close::SecondSigint},
                                           ShutdownCase{Phase::Search, Close::Sigterm},
                                           ShutdownCase{Phase::Search, Close::SecondSigint},
                                           ShutdownCase{Phase::EmailWait, Close::Sigterm},
                                           ShutdownCase{Phase::EmailWait, Close::SecondSigint},
                                           ShutdownCase{Phase::Countdown, Close::Sigterm},
                                           ShutdownCase{Phase::Countdown, Close::SecondSigint}),
                         [](const auto& caseInfo) { return Name(caseInfo.param); });

} // namespace

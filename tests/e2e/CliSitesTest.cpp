// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli with sites one by one: each site's own match mode and headers, the kept login
// (an imported cookie file, the cookies a server sets later, the entry of an expired login, no
// cookie value in anything the program writes), and a server that asks it to wait.
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/LoginSiteServer.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class CliSites : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        // Every site of these tests is on 127.0.0.1.
        data.Write("preferences.conf", "fetch.host_delay = 0\n");
    }

    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data-dir", data.Path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // The browser's sandbox does not work for root; the program never switches it off.
    static std::vector<std::string> Environment() {
        if (::geteuid() == 0)
            return {"QTWEBENGINE_DISABLE_SANDBOX=1"};
        return {};
    }
    // Runs one command to its end; its output is kept for the search for secrets.
    int Run(std::vector<std::string> args, std::chrono::milliseconds longest = 20s) {
        CliProcess cli(Args(std::move(args)), Environment());
        const int status = cli.Wait(longest);
        written += cli.Out() + cli.Err();
        last = cli.Out() + cli.Err();
        return status;
    }
    void ImportSession(const std::string& session) {
        data.Write("export.txt",
                   "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t" +
                       session + "\n");
        ASSERT_EQ(Run({"--import-cookies", data.File("export.txt").string()}), 0) << last;
        fs::remove(data.File("export.txt"));
    }
    // Where `secret` appears in what the program wrote: its output, and every file of the data
    // directory but the kept login itself.
    std::vector<std::string> WhereIs(const std::string& secret) const {
        std::vector<std::string> found;
        if (written.find(secret) != std::string::npos)
            found.push_back("the output");
        for (const auto& entry : fs::recursive_directory_iterator(data.Path())) {
            if (!entry.is_regular_file() || entry.path().filename() == "cookies.txt")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            if (text.find(secret) != std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }

    TempDataDir data;
    std::string written; // every output of the program in the test
    std::string last;    // of the last command
};

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One run over sites that differ only in their options: each is read in its own mode, with
// its own headers.
TEST_F(CliSites, EachSiteIsReadWithItsOwnOptions) {
    LocalServer server([](httplib::Server& http) {
        http.Get("/markup", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>the stock <b>market</b> fell</p>\n", "text/html");
        });
        http.Get("/language", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Accept-Language") == "de" ? "Aktienmarkt\n"
                                                                            : "stock market\n",
                            "text/plain");
        });
        http.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("agent " + req.get_header_value("User-Agent") + "\n", "text/plain");
        });
        http.Get("/scripted", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p id=\"p\"></p><script>p.textContent = 'written ' + "
                            "'by a script';</script>\n",
                            "text/html");
        });
    });
    const bool render = TARVOLK_TEST_HAVE_RENDER;
    struct Row {
        std::string path;
        std::vector<std::string> options; // KEY=VALUE
        std::string word;
        bool found;
    };
    std::vector<Row> rows = {
        {"/markup?run-mode", {}, "<b>market", true},
        {"/markup?run-mode", {}, "stock market", false},
        {"/markup?text", {"mode=text"}, "stock market", true},
        {"/markup?text", {"mode=text"}, "<b>market", false},
        {"/language", {"header=Accept-Language: de"}, "Aktienmarkt", true},
        {"/agent?own", {"header=User-Agent: probe/7"}, "agent probe/7", true},
        {"/agent?default", {}, "agent Tarvolk/", true},
    };
    if (render) {
        rows.push_back({"/scripted", {"mode=rendered"}, "written by a script", true});
        // The browser sends the site's headers too.
        rows.push_back({"/language?rendered",
                        {"mode=rendered", "header=Accept-Language: de"},
                        "Aktienmarkt",
                        true});
        // And names the program, as a download does.
        rows.push_back({"/agent?rendered", {"mode=rendered"}, "agent Tarvolk/", true});
    }
    std::string sites;
    std::string words;
    std::vector<std::string> options;
    for (const Row& row : rows) {
        if (sites.find(server.Url(row.path) + "\n") == std::string::npos) {
            sites += server.Url(row.path) + "\n";
            for (const std::string& option : row.options)
                options.insert(options.end(), {"--site-option", server.Url(row.path), option});
        }
        words += row.word + "\n";
    }
    data.Write("websites.dat", sites);
    data.Write("words.dat", words);
    ASSERT_EQ(Run(options), 0) << last;
    ASSERT_EQ(Run({"--once", "--rate", "0"}, 60s), 0) << last;
    for (const Row& row : rows) {
        const std::string record = row.word + " found at " + server.Url(row.path) + " in";
        EXPECT_EQ(last.find(record) != std::string::npos, row.found)
            << row.path << " / " << row.word << "\n"
            << last;
    }
}

// The kept login in each mode: an imported cookie file opens the protected page, the cookie the
// server sets is kept, and no cookie value reaches anything else the program writes.
TEST_F(CliSites, TheKeptLoginOpensAProtectedPageInEveryMode) {
    LoginSiteServer site;
    std::vector<std::string> modes = {"source", "text"};
    if (TARVOLK_TEST_HAVE_RENDER)
        modes.push_back("rendered");
    std::string sites;
    std::vector<std::string> options;
    for (const std::string& mode : modes) {
        const std::string address = site.Url("/private?" + mode);
        sites += address + "\n";
        options.insert(options.end(), {"--site-option", address, "mode=" + mode});
    }
    // A site that keeps its login out of it.
    const std::string without = site.Url("/private?without");
    sites += without + "\n";
    options.insert(options.end(), {"--site-option", without, "login=off"});
    data.Write("websites.dat", sites);
    data.Write("words.dat", "stock report\n");
    ASSERT_EQ(Run(options), 0) << last;

    // Without the login, each page is the sign-in form.
    ASSERT_EQ(Run({"--once", "--rate", "0"}, 60s), 0) << last;
    EXPECT_EQ(Count(last, "stock report found at"), 0) << last;

    const std::string session = site.Issue();
    ImportSession(session);
    ASSERT_EQ(Run({"--list"}), 0);
    EXPECT_NE(last.find("Kept login (cookies.txt):\n  127.0.0.1: 1 cookie\n"), std::string::npos)
        << last;
    ASSERT_EQ(Run({"--once", "--rate", "0"}, 60s), 0) << last;
    for (const std::string& mode : modes)
        EXPECT_NE(last.find("stock report found at " + site.Url("/private?" + mode) + " in"),
                  std::string::npos)
            << mode << "\n"
            << last;
    EXPECT_EQ(last.find("stock report found at " + without), std::string::npos) << last;
    // What the server set later is kept beside the session in every mode.
    const std::string kept = data.Read("cookies.txt");
    for (const std::string& mode : modes)
        EXPECT_NE(kept.find("\tseen_" + mode + "\t"), std::string::npos) << mode << "\n" << kept;
    EXPECT_NE(kept.find("\tsession\t" + session), std::string::npos) << kept;
    EXPECT_EQ(Count(kept, "\tsession\t"), 1) << kept;
    EXPECT_EQ(WhereIs(session), std::vector<std::string>{});

    ASSERT_EQ(Run({"--forget-login", site.Url("/")}), 0) << last;
    EXPECT_EQ(last,
              "Removed " + std::to_string(1 + modes.size()) + " cookies kept for 127.0.0.1\n");
    EXPECT_EQ(data.Read("cookies.txt").find(session), std::string::npos);
}

// A page that turns into a login page leaves one entry, however many turns it stays so: by a
// redirect to the sign-in form, or by a 403 after it worked; in the browser as in a download.
TEST_F(CliSites, AnExpiredLoginIsToldOnce) {
    std::vector<std::string> modes = {"source"};
    if (TARVOLK_TEST_HAVE_RENDER)
        modes.push_back("rendered");
    for (const std::string& mode : modes) {
        for (const char* path : {"/private", "/api"}) {
            SCOPED_TRACE(mode + " " + path);
            LoginSiteServer site;
            data.Write("websites.dat", site.Url(path) + "\n");
            data.Write("words.dat", "stock report\n");
            ASSERT_EQ(Run({"--site-option", site.Url(path), "mode=" + mode}), 0) << last;
            const std::string session = site.Issue();
            ImportSession(session);
            CliProcess cli(Args({"--rate", "0"}), Environment());
            for (int i = 0; i < 3000 && site.Hits() < 2; ++i)
                std::this_thread::sleep_for(10ms);
            site.Expire();
            const int atExpiry = site.Hits();
            ASSERT_TRUE(cli.WaitForStderr("has expired", 30s)) << cli.Err();
            for (int i = 0; i < 3000 && site.Hits() < atExpiry + 4; ++i)
                std::this_thread::sleep_for(10ms);
            cli.Signal(SIGTERM);
            cli.Wait(10s);
            written += cli.Out() + cli.Err();
            EXPECT_GE(site.Hits(), atExpiry + 3);
            EXPECT_EQ(Count(cli.Err(), "error: The login for " + site.Url(path) +
                                           " has expired: log in again with Web Pages > Log "
                                           "In... in the window program, or import new cookies "
                                           "with tarvolk-cli --import-cookies FILE\n"),
                      1)
                << cli.Err();
            EXPECT_EQ(Count(cli.Err(), "HTTP 403"), 0) << cli.Err();
            EXPECT_EQ(WhereIs(session), std::vector<std::string>{});
        }
    }
}

// 429 or 503 with Retry-After, in seconds or as a date, skips the site until then; without it
// the site skips 1, 2, 4 ... of its turns. Skipped turns make no attempt.
TEST_F(CliSites, AServerThatAsksToWaitIsLeftAlone) {
    std::atomic<int> ok{0};
    std::atomic<int> seconds{0};
    std::atomic<int> date{0};
    std::atomic<int> bare{0};
    constexpr int kRounds = 12;
    std::unique_ptr<LocalServer> server;
    server = std::make_unique<LocalServer>([&](httplib::Server& http) {
        http.Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
            // The twelfth round waits here, so that the counts below are those of eleven.
            if (++ok == kRounds)
                server->Stall(20s);
            res.set_content("fine\n", "text/plain");
        });
        http.Get("/seconds", [&](const httplib::Request&, httplib::Response& res) {
            ++seconds;
            res.status = 429;
            res.set_header("Retry-After", "3600");
        });
        http.Get("/date", [&](const httplib::Request&, httplib::Response& res) {
            ++date;
            res.status = 503;
            char text[64];
            const std::time_t later = std::time(nullptr) + 7200;
            std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&later));
            res.set_header("Retry-After", text);
        });
        http.Get("/bare", [&](const httplib::Request&, httplib::Response& res) {
            ++bare;
            res.status = 429;
        });
    });
    data.Write("websites.dat", server->Url("/ok") + "\n" + server->Url("/seconds") + "\n" +
                                   server->Url("/date") + "\n" + server->Url("/bare") + "\n");
    data.Write("words.dat", "absent\n");
    CliProcess cli(Args({"--rate", "0"}));
    for (int i = 0; i < 1000 && ok < kRounds; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(ok.load(), kRounds) << cli.Err();
    EXPECT_EQ(seconds.load(), 1);
    EXPECT_EQ(date.load(), 1);
    EXPECT_EQ(bare.load(), 4); // at its turns 1, 3, 6 and 11
    // The close ends the download that waits; the server lets it go only then.
    cli.Signal(SIGTERM);
    cli.Wait(10s);
    server->ReleaseStalls();
    const std::string until = " - not read again before ";
    EXPECT_EQ(
        Count(cli.Err(), "error: HTTP 429 Too Many Requests - " + server->Url("/seconds") + until),
        1)
        << cli.Err();
    EXPECT_EQ(
        Count(cli.Err(), "error: HTTP 503 Service Unavailable - " + server->Url("/date") + until),
        1)
        << cli.Err();
    EXPECT_EQ(
        Count(cli.Err(), "error: HTTP 429 Too Many Requests - " + server->Url("/bare") + "\n"), 4)
        << cli.Err();
    // Each attempt made counts, the one the close ended too; a skipped turn counts none.
    EXPECT_NE(cli.Err().find("Download Attempts " + std::to_string(kRounds + 1 + 1 + 4)),
              std::string::npos)
        << cli.Err();
}

// Requests to one host are spaced by fetch.host_delay, from the end of one to the start of the
// next, even at --rate 0.
TEST_F(CliSites, RequestsToOneHostAreSpaced) {
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    LocalServer server([&](httplib::Server& http) {
        http.Get("/page", [&](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                arrivals.push_back(std::chrono::steady_clock::now());
            }
            res.set_content("fine\n", "text/plain");
        });
    });
    data.Write("preferences.conf", "fetch.host_delay = 0.3\n");
    data.Write("websites.dat", server.Url("/page?a") + "\n" + server.Url("/page?b") + "\n" +
                                   server.Url("/page?c") + "\n");
    data.Write("words.dat", "absent\n");
    ASSERT_EQ(Run({"--once", "--rate", "0"}), 0) << last;
    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), 3u);
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 300ms) << i;
}

} // namespace

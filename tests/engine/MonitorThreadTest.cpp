// SPDX-License-Identifier: Apache-2.0
// The monitoring worker against a recording host and a local server: the messages of a cycle in
// their order, the site rotation, errors and counters, alerts, and how a run ends.
#include "engine/run/MonitorThread.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/run/MonitorWorker.h"
#include "tests/support/LocalServer.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Short seconds keep the runs quick; the order of messages does not depend on them.
constexpr MonitorTiming kFast{5ms, 50ms};

class MonitorThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new LocalServer;
        // A page whose load never finishes (until the server lets go).
        s_server->AddStallingRoute("/never", "<p>stock</p>\n", 20s, "text/html");
        // Its text comes at once, then the download stalls (until the server lets go).
        s_server->AddStallingRoute("/stalls-after-text", "<p>stock</p>\n<p>more", 20s,
                                   "application/octet-stream");
        s_server->AddStallingRoute("/stall", "", 5s, "application/octet-stream");
        httplib::Server& http = s_server->Http();
        http.Get("/stock", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Prices on the Stock Market fell</p>\n<p>stock up</p>\n",
                            "text/html");
        });
        http.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<p>the stock page has moved</p>\n", "text/html");
        });
        // Pages that read differently as source lines and as their text.
        http.Get("/markup", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Prices on the stock <b>market</b> fell</p>\n", "text/html");
        });
        http.Get("/dense", [](const httplib::Request&, httplib::Response& res) {
            std::string page = "<!DOCTYPE html><html><head><title>stock market</title></head>";
            while (page.size() < (std::size_t{6} << 20))
                page += "<div class=\"x\"><p>Some <b>bold</b> text &amp; <a href=\"/x\">a "
                        "link</a></p><table><tr><td>a</td><td>b</td></tr></table></div>\n";
            page += "<p>the stock market fell</p></html>\n";
            res.set_content(page, "text/html");
        });
        http.Get("/script", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<script>var stock = 1;</script>\n<p>news</p>\n", "text/html");
        });
        http.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<b>stock</b> up\n", "text/plain; charset=utf-8");
        });
        http.Get("/latin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>\x84stock\x93</p>\n", "text/html; charset=iso-8859-1");
        });
        // Its text is written by a script, a moment after the load: only a browser sees it.
        http.Get("/scripted", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Prices</p><p id=\"x\"></p>\n"
                            "<script>setTimeout(() => { document.getElementById('x')"
                            ".textContent = 'the ' + 'stock' + ' ' + 'market' + ' fell'; }, 200);"
                            "</script>\n",
                            "text/html");
        });
        http.Get("/quiet", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("nothing to see\n", "text/html");
        });
        http.Get("/cut-off", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write("stock first\nsecond", 18);
                                         return false;
                                     });
        });
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void Prepare(const std::vector<std::string>& sites, const std::vector<std::string>& words) {
        host.doc.ClearSites();
        for (const std::string& s : sites)
            host.doc.AddSite(s);
        host.doc.ClearWords();
        for (const std::string& w : words)
            host.doc.AddWord(w);
        host.doc.SetSiteIndex(0);
        host.doc.SetDownloadAttempts(0);
        host.doc.SetDownloadErrors(0);
    }

    // Stops the run (as the stop command does) when the token has been written `times` times.
    void StopAt(const std::string& token, int times = 1) {
        host.hook = [this, token, times, seen = 0](const std::string& t) mutable {
            if (t == token && ++seen == times)
                host.signals.SetSearching(0);
        };
    }

    // A run's configuration with the fixture's rate and email switch.
    MonitorRunConfig Config(const MonitorTiming& timing = kFast) const {
        MonitorRunConfig config;
        config.timing = timing;
        config.searchRate = rate;
        config.emailAlerts = emailAlerts;
        return config;
    }
    MonitorRunConfig TextMode() const {
        MonitorRunConfig config = Config();
        config.oneRound = true;
        config.mode = MatchMode::Text;
        return config;
    }
    int Run(const MonitorTiming& timing = kFast) { return Run(Config(timing)); }
    // The run on a thread of its own, so that a run that never ends fails the test here, in
    // seconds, instead of holding it until the test driver's time-out.
    int Run(const MonitorRunConfig& config) {
        auto run = std::async(std::launch::async,
                              [this, config] { return MonitorThreadProc(host, abort, config); });
        if (run.wait_for(kLongestRun) == std::future_status::ready)
            return run.get();
        ADD_FAILURE() << "the run did not end within " << kLongestRun.count() << " s; trace "
                      << host.Trace();
        host.signals.SetSearching(0);
        abort.Abort();
        return run.get();
    }
    static constexpr std::chrono::seconds kLongestRun{10};

    static std::string Url(const std::string& path) { return s_server->Url(path); }
    static std::string Refused() {
        return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    }

    static LocalServer* s_server;
    int rate = 0; // no countdown unless a test asks for one
    bool emailAlerts = false;
    RecordingHost host;
    FetchAbort abort;
};

LocalServer* MonitorThreadTest::s_server = nullptr;

TEST_F(MonitorThreadTest, OneCycleWithAHit) {
    rate = 10;
    Prepare({Url("/stock")}, {"stock market"});
    host.doc.AddMatch("stale record of the last run");
    host.doc.RecordError("stale error");
    StopAt("D1");
    EXPECT_EQ(Run(), 0);
    // The page is searched while it is read: its beep and the redraw for its new record come
    // before the read has ended (p70).
    EXPECT_EQ(host.Trace(), "rs re m0 "
                            "p0 c p5 p10 p50 b rs p70 M1 rs p100 "
                            "p0 D10 D9 D8 D7 D6 D5 D4 D3 D2 D1 h");
    ASSERT_EQ(host.doc.GetMatchCount(), 1);
    EXPECT_EQ(host.doc.GetMatch(0), "stock market found at " + Url("/stock") +
                                        " in the following html text: "
                                        "<p>prices on the STOCK MARKET fell</p>");
    EXPECT_EQ(host.doc.GetErrorCount(), 0);
    EXPECT_EQ(host.doc.GetDownloadAttempts(), 1);
    EXPECT_EQ(host.doc.GetDownloadErrors(), 0);
}

TEST_F(MonitorThreadTest, ThreeSitesWithAFailingMiddleOne) {
    const std::string bad = Refused();
    Prepare({Url("/quiet"), bad, Url("/stock")}, {"nothing"});
    StopAt("c", 6);
    Run();
    EXPECT_EQ(host.CheckedSites(), (std::vector<std::string>{Url("/quiet"), bad, Url("/stock"),
                                                             Url("/quiet"), bad, Url("/stock")}));
    // "nothing" is on the first page only.
    const std::string found = "p0 c p5 p10 p50 b rs p70 M1 rs p100 p0";
    const std::string foundAgain = "p0 c p5 p10 p50 b p70 M1 p100 p0"; // no new record
    const std::string failed = "p0 c p5 p10 re p0";                    // and no pause
    const std::string notFound = "p0 c p5 p10 p50 p70 p100 p0";
    EXPECT_EQ(host.Trace(), "rs re m0 " + found + " " + failed + " " + notFound + " " + foundAgain +
                                " " + failed + " " + notFound + " h");
    EXPECT_EQ(host.doc.GetErrorCount(), 2);
    EXPECT_EQ(host.doc.GetError(0), kUnableToOpen + bad + " (Connection refused)");
    EXPECT_EQ(host.doc.GetError(1), kUnableToOpen + bad + " (Connection refused)");
    EXPECT_EQ(host.doc.GetDownloadAttempts(), 6);
    EXPECT_EQ(host.doc.GetDownloadErrors(), 2);
    EXPECT_EQ(host.doc.GetMatchCount(), 1);
}

TEST_F(MonitorThreadTest, TheErrorListKeepsTheLatestTwenty) {
    std::vector<std::string> sites;
    for (int i = 0; i < 5; ++i)
        sites.push_back("nowhere-" + std::to_string(i)); // no scheme: fails at once
    Prepare(sites, {"x"});
    StopAt("c", 25);
    Run();
    EXPECT_EQ(host.doc.GetErrorCount(), 20);
    EXPECT_EQ(host.doc.GetError(0), std::string(kUnableToOpen) + "nowhere-0 (Bad scheme)"); // 6th
    EXPECT_EQ(host.doc.GetError(19), std::string(kUnableToOpen) + "nowhere-4 (Bad scheme)");
    EXPECT_EQ(host.doc.GetDownloadErrors(), 25);
}

TEST_F(MonitorThreadTest, AReadFailureIsCountedAndTheLinesBeforeAreSearched) {
    Prepare({Url("/cut-off")}, {"stock"});
    StopAt("p100");
    Run();
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 p10 p50 b rs re M1 rs p100 p0 h");
    EXPECT_EQ(host.doc.GetError(0), kUnableToRead);
    EXPECT_EQ(host.doc.GetDownloadErrors(), 1);
    EXPECT_EQ(host.doc.GetMatchCount(), 1);
}

// The page of an error status is searched as any other; the entry says what came back, and the
// download is not counted as failed.
TEST_F(MonitorThreadTest, AnErrorStatusLeavesAnEntryAndThePageIsStillSearched) {
    Prepare({Url("/gone")}, {"stock"});
    StopAt("p100");
    Run();
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 p10 re p50 b rs p70 M1 rs p100 p0 h");
    EXPECT_EQ(host.doc.GetErrorCount(), 1);
    EXPECT_EQ(host.doc.GetError(0), "HTTP 404 Not Found - " + Url("/gone"));
    EXPECT_EQ(host.doc.GetDownloadErrors(), 0);
    EXPECT_EQ(host.doc.GetMatchCount(), 1);
}

// Each page as the source mode and as the text mode reads it: the same matcher, the same records
// form, on the source lines or on the text a reader sees (a plain-text page is its lines).
TEST_F(MonitorThreadTest, TheTextModeSearchesTheTextOfEachPage) {
    const struct {
        const char* path;
        std::string word;
        std::vector<std::string> source; // the lines of the records, in each mode
        std::vector<std::string> text;
    } cases[] = {
        {"/markup", "stock market", {}, {"prices on the STOCK MARKET fell"}},
        {"/script", "stock", {"<script>var STOCK = 1;</script>"}, {}},
        {"/plain", "<b>stock", {"<B>STOCK</b> up"}, {"<B>STOCK</b> up"}},
        // windows-1252, as browsers read that label: „stock“
        {"/latin",
         "\xe2\x80\x9estock\xe2\x80\x9c",
         {"<p>\xe2\x80\x9eSTOCK\xe2\x80\x9c</p>"},
         {"\xe2\x80\x9eSTOCK\xe2\x80\x9c"}},
    };
    for (const auto& c : cases) {
        for (const MatchMode mode : {MatchMode::Source, MatchMode::Text}) {
            SCOPED_TRACE(std::string(c.path) + " in " + MatchModes::Name(mode) + " mode");
            Prepare({Url(c.path)}, {c.word});
            host.doc.ClearMatches();
            MonitorRunConfig config = Config();
            config.oneRound = true;
            config.mode = mode;
            Run(config);
            std::vector<std::string> records;
            for (const std::string& line : mode == MatchMode::Source ? c.source : c.text)
                records.push_back(c.word + " found at " + Url(c.path) +
                                  " in the following html text: " + line);
            EXPECT_EQ(host.doc.GetMatchCount(), static_cast<int>(records.size()));
            for (int i = 0; i < host.doc.GetMatchCount(); ++i)
                EXPECT_EQ(host.doc.GetMatch(i), records[static_cast<std::size_t>(i)]);
            EXPECT_EQ(host.doc.GetErrorCount(), 0);
        }
    }
}

// The rendered mode: the page loaded in a browser engine by the page renderer, its scripts run.
class RenderedModeTest : public MonitorThreadTest {
protected:
    void SetUp() override {
        MonitorThreadTest::SetUp();
        if (std::string(TARVOLK_TEST_RENDER_HELPER).empty())
            GTEST_SKIP() << "this build has no page renderer";
        // The browser's sandbox does not work for root; the program never switches it off.
        if (::geteuid() == 0)
            ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    }

    MonitorRunConfig Rendered() const {
        MonitorRunConfig config = Config();
        config.oneRound = true;
        config.mode = MatchMode::Rendered;
        config.renderHelper = TARVOLK_TEST_RENDER_HELPER;
        config.renderLimits.loadTimeout = 5s;
        config.renderLimits.settle = 2s;
        return config;
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> errors;
        for (int i = 0; i < host.doc.GetErrorCount(); ++i)
            errors.push_back(host.doc.GetError(i));
        return errors;
    }
};

TEST_F(RenderedModeTest, TextThatAScriptWritesIsFoundInRenderedModeOnly) {
    const std::string record = "stock market found at " + Url("/scripted") +
                               " in the following html text: the STOCK MARKET fell";
    for (const MatchMode mode : {MatchMode::Source, MatchMode::Text, MatchMode::Rendered}) {
        SCOPED_TRACE(MatchModes::Name(mode));
        Prepare({Url("/scripted")}, {"stock market"});
        host.doc.ClearMatches();
        MonitorRunConfig config = Rendered();
        config.mode = mode;
        Run(config);
        EXPECT_EQ(Errors(), std::vector<std::string>{});
        ASSERT_EQ(host.doc.GetMatchCount(), mode == MatchMode::Rendered ? 1 : 0);
        if (mode == MatchMode::Rendered) {
            EXPECT_EQ(host.doc.GetMatch(0), record);
        }
    }
}

// What cannot be rendered is an entry that says why, in its bounds; an address of another
// scheme is refused before any browser starts, and an error status still gives the page.
TEST_F(RenderedModeTest, PagesThatCannotBeRenderedAreEntriesThatSayWhy) {
    const std::string refused = Refused();
    const struct {
        std::string address;
        std::string helper; // empty: the real one
        std::string entry;
        int downloadErrors;
        int records;
    } cases[] = {
        {Url("/never"),
         {},
         "Unable to render " + Url("/never") +
             " (the page did not finish loading within 2 seconds)",
         1,
         0},
        {"ftp://127.0.0.1/stock",
         {},
         "Unable to open requested URL - ftp://127.0.0.1/stock (Protocol \"ftp\" not supported)",
         1,
         0},
        {refused,
         {},
         "Unable to open requested URL - " + refused + " (net::ERR_CONNECTION_REFUSED)",
         1,
         0},
        {Url("/gone"), {}, "HTTP 404 Not Found - " + Url("/gone"), 0, 1},
        {Url("/stock"), "/nonexistent/tarvolk-render",
         "Unable to render " + Url("/stock") +
             " (the page renderer tarvolk-render is not installed (/nonexistent/tarvolk-render))",
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Prepare({c.address}, {"stock"});
        host.doc.ClearMatches();
        host.doc.ClearErrors();
        MonitorRunConfig config = Rendered();
        config.renderLimits.loadTimeout = 2s;
        if (!c.helper.empty())
            config.renderHelper = c.helper;
        const auto start = Clock::now();
        Run(config);
        EXPECT_EQ(Errors(), std::vector<std::string>{c.entry});
        EXPECT_EQ(host.doc.GetDownloadErrors(), c.downloadErrors);
        EXPECT_EQ(host.doc.GetMatchCount(), c.records);
        // The load's two seconds, the browser's start and end.
        EXPECT_LT(Clock::now() - start, 8s);
    }
}

// Closing ends a render at once: the page renderer and its browser are killed.
TEST_F(RenderedModeTest, ClosingEndsARenderAtOnce) {
    Prepare({Url("/never")}, {"stock"});
    std::thread closer([this] {
        host.WaitFor("c", 5s);
        std::this_thread::sleep_for(300ms); // the browser is loading the page by now
        host.signals.SetSearching(0);
        abort.Abort();
    });
    const auto start = Clock::now();
    EXPECT_EQ(Run(Rendered()), 0);
    closer.join();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// A page of a few MiB of dense markup is read and searched as it arrives, with the default
// bounds, and its text found past the first batches.
TEST_F(MonitorThreadTest, TheTextModeReadsADensePageWhole) {
    Prepare({Url("/dense")}, {"stock market"});
    Run(TextMode());
    ASSERT_EQ(host.doc.GetMatchCount(), 1);
    EXPECT_EQ(host.doc.GetMatch(0), "stock market found at " + Url("/dense") +
                                        " in the following html text: the STOCK MARKET fell");
    EXPECT_EQ(host.doc.GetErrorCount(), 0);
}

// The user's stop-now in text mode ends the download at once; the text read up to then is
// searched, and the entry says that the user stopped it.
TEST_F(MonitorThreadTest, StopNowInTextModeSearchesWhatWasRead) {
    Prepare({Url("/stalls-after-text")}, {"stock"});
    std::thread stopper([this] {
        host.WaitFor("p50", 5s);
        std::this_thread::sleep_for(300ms); // the first line has been read by now
        host.signals.SetSearching(0);
        abort.AbortByUser();
    });
    const auto start = Clock::now();
    Run(TextMode());
    stopper.join();
    EXPECT_LT(Clock::now() - start, 3s);
    ASSERT_EQ(host.doc.GetMatchCount(), 1);
    EXPECT_EQ(host.doc.GetMatch(0),
              "stock found at " + Url("/stalls-after-text") + " in the following html text: STOCK");
    ASSERT_EQ(host.doc.GetErrorCount(), 1);
    EXPECT_EQ(host.doc.GetError(0), kStoppedByUser + Url("/stalls-after-text"));
    EXPECT_EQ(host.doc.GetDownloadErrors(), 0);
}

TEST_F(MonitorThreadTest, NewRecordsAskForAlertsOldestFirst) {
    emailAlerts = true;
    Prepare({Url("/stock")}, {"market", "up"});
    host.hook = [this](const std::string& t) {
        if (t.rfind("E", 0) == 0)
            host.signals.AlertDoneEvent().Set(); // the sender is done at once
        if (t == "p100")
            host.signals.SetSearching(0);
    };
    Run();
    // Two hits on the page, one beep.
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 p10 p50 b rs p70 M1 rs a E0 a E1 p100 p0 h");
    EXPECT_EQ(host.doc.GetMatchCount(), 2);
}

TEST_F(MonitorThreadTest, EachRecordIsMailedOnceAcrossCycles) {
    emailAlerts = true;
    Prepare({Url("/stock"), Url("/quiet")}, {"market", "nothing"});
    host.hook = [this, checks = 0](const std::string& t) mutable {
        if (t.rfind("E", 0) == 0)
            host.signals.AlertDoneEvent().Set(); // the sender is done at once
        if (t == "c" && ++checks == 5)
            host.signals.SetSearching(0); // after two rounds of both sites
    };
    Run();
    const std::string trace = host.Trace();
    EXPECT_EQ(host.doc.GetMatchCount(), 2) << trace;
    std::vector<std::string> alerts;
    for (std::size_t at = 0; (at = trace.find(" E", at)) != std::string::npos; ++at)
        alerts.push_back(trace.substr(at + 1, trace.find(' ', at + 1) - at - 1));
    EXPECT_EQ(alerts, (std::vector<std::string>{"E0", "E1"})) << trace;
}

TEST_F(MonitorThreadTest, AStopEndsTheWaitForTheMailServerAtOnce) {
    emailAlerts = true;
    Prepare({Url("/stock")}, {"market", "up"});
    StopAt("E0"); // the sender never says it is done
    const auto start = Clock::now();
    Run(MonitorTiming{5ms, 5s});
    EXPECT_LT(Clock::now() - start, 1s);
    // The second record is still handed over, without a wait.
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 p10 p50 b rs p70 M1 rs a E0 a E1 p100 p0 h");
}

TEST_F(MonitorThreadTest, NoPauseWithRateZeroOrAfterTheLastSiteOfOneRound) {
    constexpr MonitorTiming kSlowSeconds{400ms, 50ms};
    struct Case {
        const char* name;
        int rate;
        bool oneRound;
        std::vector<std::string> sites;
        std::string trace;
    };
    const std::string cycle = "p0 c p5 p10 p50 p70 p100 p0";
    const Case cases[] = {
        {"rate 0",
         0,
         false,
         {Url("/quiet"), Url("/quiet")},
         "rs re m0 " + cycle + " " + cycle + " " + cycle + " h"},
        {"one round", 10, true, {Url("/quiet")}, "rs re m0 " + cycle + " h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear();
        rate = c.rate;
        Prepare(c.sites, {"x"});
        if (!c.oneRound)
            StopAt("p100", 3);
        MonitorRunConfig config = Config(kSlowSeconds);
        config.oneRound = c.oneRound;
        const auto start = Clock::now();
        EXPECT_EQ(Run(config), 0);
        EXPECT_LT(Clock::now() - start, kSlowSeconds.second);
        EXPECT_EQ(host.Trace(), c.trace);
        host.hook = {};
        host.signals.SetSearching(1);
    }
}

TEST_F(MonitorThreadTest, AFailureOfTheRunItselfEndsItWithAnEntryThatSaysWhy) {
    Prepare({Url("/quiet")}, {"x"});
    host.hook = [](const std::string& t) {
        if (t == "p5")
            throw std::runtime_error("no memory left");
    };
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 re h");
    ASSERT_EQ(host.doc.GetErrorCount(), 1);
    EXPECT_EQ(host.doc.GetError(0), std::string(kRunStopped) + "no memory left");
}

TEST_F(MonitorThreadTest, AnAlertThatNeverEndsIsWaitedForAtMostTheAlertWait) {
    emailAlerts = true;
    Prepare({Url("/stock")}, {"market"});
    StopAt("p100");
    const auto start = Clock::now();
    Run(MonitorTiming{5ms, 300ms});
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 p10 p50 b rs p70 M1 rs a E0 p100 p0 h");
}

TEST_F(MonitorThreadTest, StopDuringTheCountdownEndsAtTheNextSecond) {
    rate = 100;
    Prepare({Url("/quiet")}, {"x"});
    StopAt("D98");
    Run();
    EXPECT_EQ(host.Trace(), "rs re m0 p0 c p5 p10 p50 p70 p100 p0 D100 D99 D98 h");
    EXPECT_EQ(host.doc.GetDownloadAttempts(), 1);
}

TEST_F(MonitorThreadTest, AFlagClearedBeforeTheRunGivesNoDownload) {
    Prepare({Url("/quiet")}, {"x"});
    host.signals.SetSearching(0);
    Run();
    EXPECT_EQ(host.Trace(), "rs re m0 h");
}

// Real seconds: the stop command given during the countdown ends the run within a second.
TEST_F(MonitorThreadTest, WorkerStopsWithinASecondOfTheStopCommand) {
    rate = 10;
    Prepare({Url("/quiet")}, {"x"});
    MonitorWorker worker;
    worker.Start(host, Config());
    ASSERT_TRUE(host.WaitFor("D10", 5s));
    const auto stop = Clock::now();
    host.signals.SetSearching(0);
    ASSERT_TRUE(host.WaitFor("h", 5s));
    EXPECT_LT(Clock::now() - stop, 1500ms);
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(host.doc.GetDownloadAttempts(), 1);
}

TEST_F(MonitorThreadTest, ClosingAbortsAStalledDownloadAtOnce) {
    Prepare({Url("/stall")}, {"x"});
    MonitorWorker worker;
    worker.Start(host, Config());
    ASSERT_TRUE(host.WaitFor("p50", 5s));
    std::this_thread::sleep_for(50ms);
    const auto close = Clock::now();
    host.signals.SetSearching(0);
    worker.AbortDownload();
    worker.Join();
    EXPECT_LT(Clock::now() - close, 1s);
    // Not a download error: the entry names the site and says the program was closing.
    EXPECT_EQ(host.doc.GetError(0), kEndedByClosing + Url("/stall"));
    EXPECT_EQ(host.doc.GetDownloadErrors(), 0);
    EXPECT_EQ(host.Trace().substr(host.Trace().size() - 2), " h");
}

TEST_F(MonitorThreadTest, DestroyingTheWorkerEndsEvenARunningRun) {
    rate = 1000;
    Prepare({Url("/quiet")}, {"x"});
    const auto start = Clock::now();
    {
        MonitorWorker worker;
        worker.Start(host, Config());
        ASSERT_TRUE(host.WaitFor("D1000", 5s));
    } // the searching flag is still 1 here
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(host.WaitFor("h", 0ms));
}

} // namespace

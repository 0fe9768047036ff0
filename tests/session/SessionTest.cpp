// SPDX-License-Identifier: Apache-2.0
// The monitoring session: the start command's steps, what the front end is told (each record
// and error once, the halt), the alert hand-over, the stop and the closing order. The worker
// runs for real against pages on 127.0.0.1; mail goes to a scripted SMTP server there.
#include "session/MonitorSession.h"
#include "session/OutboxSender.h"

#include "core/HistoryFile.h"
#include "core/IsoTime.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "engine/run/MonitorThread.h"
#include "frontend/SearchStart.h"
#include "mail/FixedPasswordSource.h"
#include "mail/SmtpAlertSender.h"
#include "tests/session/TestFrontEnd.h"
#include "tests/support/LocalServer.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/SecureSmtpServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestLoop.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new LocalServer;
        s_server->AddStallingRoute("/stall", "stock\n", 10s);
        httplib::Server& http = s_server->Http();
        http.Get("/stock", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Prices on the Stock Market fell</p>\n<p>stock up</p>\n",
                            "text/html");
        });
        http.Get("/markup", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Prices on the stock <b>market</b> fell</p>\n", "text/html");
        });
        http.Get("/alpha-beta", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("alpha\nbeta\n", "text/html");
        });
        http.Get("/quiet", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("nothing to see\n", "text/html");
        });
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        ResetSettingsStore();
        MonitorRunConfig config;
        config.timing = {20ms, 2s};
        session.SetRunConfig(config);
        session.AlertSender().SetReplyTimeout(3s);
    }
    void TearDown() override {
        session.Shutdown();
        ResetSettingsStore();
    }

    void Files(const std::vector<std::string>& sites, const std::string& words,
               const std::string& email = {}) {
        std::string list;
        for (const std::string& site : sites)
            list += site + "\r\n";
        data.Write("websites.dat", list);
        data.Write("words.dat", words);
        if (!email.empty())
            data.Write("email.dat", email);
        session.OnInitialUpdate();
    }
    // Starts one round with no pause and waits for its halt.
    bool RunOnce(std::chrono::milliseconds longest = 10s) {
        if (!session.OnSearchStart({0, true, {}}))
            return false;
        const int before = front.halts;
        return WaitUntil([&] { return front.halts > before; }, longest);
    }
    std::vector<std::string> DocErrors() const {
        std::vector<std::string> out;
        for (int i = 0; i < doc.GetErrorCount(); ++i)
            out.push_back(doc.GetError(i));
        return out;
    }

    static std::string Url(const std::string& path) { return s_server->Url(path); }
    static std::string Closed() { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"; }

    static LocalServer* s_server;
    TempDataDir data;
    CWexDoc doc;
    TestFrontEnd front;
    MonitorSession session{doc, front};
};

LocalServer* SessionTest::s_server = nullptr;

// The match mode is preferences.conf's as it is at each start, unless the front end chose one
// for the run.
TEST_F(SessionTest, EachRunReadsPagesInTheModeOfItsStart) {
    Files({Url("/markup")}, "stock market\r\n");
    const std::string inText = "stock market found at " + Url("/markup") +
                               " in the following html text: prices on the STOCK MARKET fell";
    const struct {
        const char* saved; // match.mode in preferences.conf; null: no file
        std::optional<MatchMode> forRun;
        MatchMode mode;
    } cases[] = {
        {nullptr, {}, MatchMode::Source},
        {"match.mode = text\n", {}, MatchMode::Text},
        {"match.mode = Text\n", MatchMode::Source, MatchMode::Source},
        {"match.mode = sideways\n", {}, MatchMode::Source},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "no preferences");
        if (c.saved)
            data.Write("preferences.conf", c.saved);
        ASSERT_TRUE(session.OnSearchStart({0, true, c.forRun}));
        EXPECT_EQ(session.RunMode(), c.mode);
        const int before = front.halts;
        ASSERT_TRUE(WaitUntil([&] { return front.halts > before; }, 10s));
        EXPECT_EQ(doc.GetMatchCount(), c.mode == MatchMode::Text ? 1 : 0);
        if (c.mode == MatchMode::Text && doc.GetMatchCount() == 1) {
            EXPECT_EQ(doc.GetMatch(0), inText);
        }
    }
}

TEST_F(SessionTest, ARunTellsEachRecordAndErrorOnceThenHaltsAndCanStartAgain) {
    const std::string closed = Closed();
    Files({Url("/stock"), closed}, "stock market\r\nup\r\n");
    ASSERT_TRUE(RunOnce());
    ASSERT_EQ(doc.GetMatchCount(), 2);
    EXPECT_EQ(front.records, (std::vector<std::string>{doc.GetMatch(0), doc.GetMatch(1)}));
    EXPECT_EQ(front.errors,
              (std::vector<std::string>{kUnableToOpen + closed + " (Connection refused)"}));
    EXPECT_EQ(front.pages, (std::vector<int>{SHOW_LOCAL_PAGE, SHOW_CURRENT_SITE}));
    // Each check names its own site, however late the front end shows it.
    std::vector<int> checked;
    for (const auto& [code, lParam] : front.progress)
        if (code == PROGRESS_CHECKING)
            checked.push_back(lParam);
    EXPECT_EQ(checked, (std::vector<int>{0, 1}));
    EXPECT_EQ(front.progress.back(), std::make_pair(int(PROGRESS_HALTED), 0));
    EXPECT_EQ(front.halts, 1);
    EXPECT_FALSE(session.IsRunActive());
    EXPECT_EQ(session.IsSearching(), 0);

    // The next run empties the lists and tells only its own entries.
    front.records.clear();
    front.errors.clear();
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(front.records.size(), 2u);
    EXPECT_EQ(front.errors,
              (std::vector<std::string>{kUnableToOpen + closed + " (Connection refused)"}));
    EXPECT_EQ(front.halts, 2);
}

TEST_F(SessionTest, StartNeedsBothListsAndAsksTheFrontEndForThem) {
    Files({}, "");
    EXPECT_FALSE(session.OnSearchStart());
    EXPECT_EQ(front.refused, (std::vector<std::string>{SearchStart::kNoWebSite}));

    // The front end fills the site list; the words are still missing.
    std::vector<SessionFrontEnd::List> asked;
    front.askForList = [&](SessionFrontEnd::List list) {
        asked.push_back(list);
        if (list != SessionFrontEnd::List::WebSites)
            return false;
        g_webSites.Add(Url("/quiet"));
        return true;
    };
    EXPECT_FALSE(session.OnSearchStart());
    EXPECT_EQ(asked, (std::vector<SessionFrontEnd::List>{SessionFrontEnd::List::WebSites,
                                                         SessionFrontEnd::List::SearchWords}));
    EXPECT_EQ(front.refused.back(), SearchStart::kNoSearchWord);
    EXPECT_FALSE(session.IsRunActive());
    EXPECT_EQ(front.halts, 0);
}

TEST_F(SessionTest, SitesPastTheLimitAreANotice) {
    std::vector<std::string> sites(SearchStart::kMaxSites + 2, Url("/quiet"));
    data.Write("preferences.conf", "fetch.host_delay = 0\n"); // twenty sites on one server
    Files(sites, "x\r\n");
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(front.notices, (std::vector<std::string>{SearchStart::LeftOutMessage({2, 0})}));
    EXPECT_EQ(doc.GetDownloadAttempts(), SearchStart::kMaxSites);
}

TEST_F(SessionTest, ANegativeRateCountsDownFromTheDefault) {
    Files({Url("/quiet")}, "x\r\n");
    data.Write("settings.dat", "-5");
    ASSERT_TRUE(session.OnSearchStart());
    ASSERT_TRUE(WaitUntil([&] { return front.Saw(PROGRESS_COUNTDOWN); }));
    int first = 0;
    front.Saw(PROGRESS_COUNTDOWN, &first);
    EXPECT_EQ(first, SearchStart::kDefaultRate);
    session.OnSearchStop();
    EXPECT_TRUE(WaitUntil([&] { return front.halts == 1; }));
    EXPECT_EQ(data.Read("settings.dat"), "-5"); // the default is not saved
}

// However the worker ended (here: as if its catch-all had posted the halt with the flag still
// set), the halt ends the run and a new start works.
TEST_F(SessionTest, TheHaltClearsTheSearchingFlag) {
    Files({Url("/quiet")}, "x\r\n");
    session.Signals().SetSearching(1);
    EXPECT_FALSE(session.OnSearchStart());
    session.OnSearchProgress(PROGRESS_HALTED, 0);
    EXPECT_EQ(session.IsSearching(), 0);
    EXPECT_EQ(front.halts, 1);
    EXPECT_TRUE(RunOnce());
}

TEST_F(SessionTest, AtMostOneBeepWaits) {
    // The worker asks from its thread while the main thread is busy elsewhere.
    std::thread worker([this] {
        for (int i = 0; i < 1000; ++i)
            session.RequestBeep();
    });
    worker.join();
    RunEventsFor(50ms);
    EXPECT_EQ(front.beeps, 1);
    session.RequestBeep();
    RunEventsFor(50ms);
    EXPECT_EQ(front.beeps, 2);
    doc.SetAudibleAlert(0); // switched off before the waiting beep was made
    session.RequestBeep();
    RunEventsFor(50ms);
    EXPECT_EQ(front.beeps, 2);
}

TEST_F(SessionTest, EachAlertMailsTheRecordItWasAskedFor) {
    SmtpScript script;
    script.greetingDelayMs = 300; // the second alert is asked for while the first one waits
    ScriptedSmtpServer smtp(script);
    ASSERT_TRUE(smtp.IsListening());
    MonitorRunConfig config;
    config.timing = {20ms, 50ms};
    session.SetRunConfig(config);
    Files({Url("/alpha-beta")}, "alpha\r\nbeta\r\n",
          smtp.Address() + "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(WaitUntil([&] { return !session.IsMailing(); }, 10s));
    ASSERT_EQ(smtp.Sessions().size(), 2u);
    EXPECT_NE(smtp.Sessions()[0].data.find("Subject: alpha found - Email Alert\r\n"),
              std::string::npos);
    EXPECT_NE(smtp.Sessions()[1].data.find("Subject: beta found - Email Alert\r\n"),
              std::string::npos);
    EXPECT_TRUE(front.errors.empty()) << front.errors.front();
}

// Both programs: the security and login that Email Setup saved in preferences.conf are those of
// the next run; each new record goes out over STARTTLS after a login. A refused login is one
// entry that says so, and no more logins with it in that run: the alerts wait in the outbox.
TEST_F(SessionTest, AlertsUseTheSavedSecurityAndLogin) {
    const TestCertificates& certs = TestCertificates::Get();
    ASSERT_TRUE(certs.ok);
    QSocket::SetExtraCaCertificates({certs.ca});
    SecureSmtpOptions options;
    options.certificate = certs.server;
    options.key = certs.serverKey;
    SecureSmtpServer smtp(options);
    Files({Url("/alpha-beta")}, "alpha\r\nbeta\r\n",
          smtp.Address() + "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    data.Write("preferences.conf", "smtp.security = starttls\nsmtp.user = watcher\n");
    for (const std::string& password :
         {options.password, std::string("wrong"), std::string("wrong")}) {
        session.AlertSender().SetPasswordSource(std::make_unique<FixedPasswordSource>(password));
        const std::size_t before = smtp.Sessions().size();
        ASSERT_TRUE(RunOnce());
        ASSERT_TRUE(WaitUntil([&] { return !session.IsMailing(); }, 10s));
        const bool right = password == options.password;
        ASSERT_EQ(smtp.Sessions().size(), before + (right ? 2 : 1));
        for (std::size_t i = before; i < smtp.Sessions().size(); ++i) {
            EXPECT_EQ(smtp.Words(i).at(1), "STARTTLS");
            EXPECT_EQ(smtp.Sessions()[i].dataDone, password == options.password);
        }
    }
    QSocket::SetExtraCaCertificates({});
    ASSERT_EQ(front.errors.size(), 2u);
    for (const std::string& error : front.errors)
        EXPECT_EQ(error.rfind(SmtpAlertSender::kLoginRefused, 0), 0u) << error;
    EXPECT_EQ(session.Outbox().GetOutbox().Entries().size(), 4u) << "they wait for the login";
}

TEST_F(SessionTest, AStopReleasesAWorkerThatWaitsForTheMailServer) {
    SmtpScript script;
    script.silent = true; // accepts and never says a word
    ScriptedSmtpServer smtp(script);
    MonitorRunConfig config;
    config.timing = {20ms, 20s};
    session.SetRunConfig(config);
    Files({Url("/stock")}, "stock\r\n",
          smtp.Address() + "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    ASSERT_TRUE(session.OnSearchStart());
    ASSERT_TRUE(WaitUntil([&] { return front.Saw(PROGRESS_SENDING_ALERT); }));
    RunEventsFor(100ms);
    QElapsedTimer timer;
    timer.start();
    session.OnSearchStop();
    ASSERT_TRUE(WaitUntil([&] { return front.halts == 1; }, 5s));
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(SessionTest, ErrorsOfTheWorkerAndOfTheSenderAreToldOnceEach) {
    const std::string closed = Closed();
    Files({Url("/stock"), closed, Url("/stock"), closed}, "stock\r\nup\r\n",
          "127.0.0.1:" + std::to_string(ClosedPort()) +
              "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(WaitUntil([&] { return !session.IsMailing(); }, 10s));
    // Two failed opens and one failed alert per record.
    EXPECT_EQ(doc.GetErrorCount(), 2 + doc.GetMatchCount());
    EXPECT_EQ(front.errors, DocErrors());
}

// An alert the worker asks for once closing has begun never reaches the sender; it still
// leaves its entry, among the last ones the front end is told.
TEST_F(SessionTest, AnAlertAskedForWhileClosingLeavesAnEntry) {
    Files({Url("/stall")}, "stock\r\n",
          "127.0.0.1:" + std::to_string(ClosedPort()) +
              "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    ASSERT_TRUE(session.OnSearchStart());
    ASSERT_TRUE(WaitUntil([&] { return front.Saw(PROGRESS_CHECKING); }));
    RunEventsFor(200ms);
    session.Shutdown(); // the lines before the stall are searched: one record, one alert
    ASSERT_EQ(front.records.size(), 1u);
    ASSERT_EQ(front.errors.size(), 2u);
    EXPECT_EQ(front.errors[0], kEndedByClosing + Url("/stall"));
    EXPECT_EQ(front.errors[1].rfind(SmtpAlertSender::kDroppedAtExit, 0), 0u) << front.errors[1];
    EXPECT_NE(front.errors[1].find("stock found"), std::string::npos) << front.errors[1];
}

TEST_F(SessionTest, ClosingEndsAStalledDownloadAndAnswersSentCalls) {
    Files({Url("/stall")}, "stock\r\n");
    ASSERT_TRUE(session.OnSearchStart());
    ASSERT_TRUE(WaitUntil([&] { return front.Saw(PROGRESS_CHECKING); }));
    RunEventsFor(200ms);
    QElapsedTimer timer;
    timer.start();
    session.Shutdown();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(session.IsRunActive());
    // What the run had still to tell, once: the lines before the stall were searched.
    EXPECT_EQ(front.records.size(), 1u);
    EXPECT_EQ(front.errors, (std::vector<std::string>{kEndedByClosing + Url("/stall")}));
    EXPECT_EQ(front.halts, 1);
    EXPECT_EQ(front.progress.back().first, int(PROGRESS_HALTED));

    // Nothing reaches the front end any more, and a sent call returns at once.
    std::atomic<bool> returned{false};
    std::thread late([&] {
        session.Send(WM_SEARCH_PROGRESS, PROGRESS_COUNTDOWN, 3);
        returned = true;
    });
    late.join();
    EXPECT_TRUE(returned.load());
    session.Shutdown();
    RunEventsFor(50ms);
    EXPECT_EQ(front.halts, 1);
    EXPECT_FALSE(front.Saw(PROGRESS_COUNTDOWN));
}

// Every record goes into the history with its site and word; with "alert only on lines not
// seen before", a second run of the same page mails nothing, yet still shows its records.
TEST_F(SessionTest, HistoryKeepsEachRecordAndNewOnlyKeepsARepeatQuiet) {
    ScriptedSmtpServer smtp(SmtpScript{});
    ASSERT_TRUE(smtp.IsListening());
    Files({Url("/alpha-beta"), Url("/stock")}, "alpha\r\nstock\r\n",
          smtp.Address() + "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    data.Write("preferences.conf", "alerts.new_only = on\r\n");
    session.OnInitialUpdate();
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(WaitUntil([&] { return !session.IsMailing(); }, 10s));
    ASSERT_EQ(doc.GetMatchCount(), 2);
    EXPECT_EQ(smtp.Sessions().size(), 2u);
    const std::vector<HistoryEntry> kept = session.History().Read();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].site, Url("/alpha-beta"));
    EXPECT_EQ(kept[0].word, "alpha");
    EXPECT_EQ(kept[0].record, doc.GetMatch(0));
    EXPECT_EQ(kept[1].site, Url("/stock"));
    EXPECT_EQ(kept[1].word, "stock");
    EXPECT_TRUE(IsoTime::Parse(kept[1].time).has_value()) << kept[1].time;

    // The same page again: the records are made and shown, kept again, but nothing is mailed.
    front.records.clear();
    front.progress.clear();
    ASSERT_TRUE(RunOnce());
    RunEventsFor(200ms);
    EXPECT_EQ(front.records.size(), 2u);
    EXPECT_EQ(smtp.Sessions().size(), 2u);
    EXPECT_FALSE(front.Saw(PROGRESS_SENDING_ALERT));
    EXPECT_EQ(session.History().Read().size(), 4u);

    // Switched off, the repeat is mailed again; what another dialog saved meanwhile stays.
    data.Write("preferences.conf", data.Read("preferences.conf") + "other.key = kept\r\n");
    ASSERT_TRUE(session.SetPreferenceFlag(PreferenceKeys::kNewOnly, false));
    EXPECT_NE(data.Read("preferences.conf").find("other.key = kept"), std::string::npos);
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(WaitUntil([&] { return smtp.Sessions().size() == 4u; }, 10s));
    EXPECT_NE(data.Read("preferences.conf").find("alerts.new_only = off"), std::string::npos);
}

TEST_F(SessionTest, EachSiteHasItsStatusForTheRun) {
    const std::string closed = Closed();
    Files({Url("/stock"), closed}, "stock\r\n");
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(RunOnce()); // a new run starts a new table
    const std::vector<SiteStatusTable::Row>& rows = session.SiteStatus().Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].checked);
    EXPECT_EQ(rows[0].address, Url("/stock"));
    EXPECT_EQ(rows[0].httpStatus, 200);
    EXPECT_EQ(rows[0].bytes,
              std::string("<p>Prices on the Stock Market fell</p>\n<p>stock up</p>\n").size());
    EXPECT_NE(rows[0].lastMatch, 0);
    EXPECT_EQ(rows[0].records, 1);
    EXPECT_EQ(rows[0].failuresInRow, 0);
    EXPECT_TRUE(rows[0].lastError.empty());
    EXPECT_TRUE(rows[1].checked);
    EXPECT_EQ(rows[1].failuresInRow, 1);
    EXPECT_EQ(rows[1].lastMatch, 0);
    EXPECT_NE(rows[1].lastError.find(kUnableToOpen + closed), std::string::npos)
        << rows[1].lastError;
    EXPECT_NE(rows[1].lastError.find("refused"), std::string::npos) << rows[1].lastError;
}

// The first stop waits for the download; the second ends it at once, what it read is still
// searched, and its entry says the user stopped it, counted as no download error.
TEST_F(SessionTest, ASecondStopEndsTheDownloadAndSearchesWhatItRead) {
    Files({Url("/stall")}, "stock\r\n");
    ASSERT_TRUE(session.OnSearchStart());
    ASSERT_TRUE(WaitUntil([&] { return front.Saw(PROGRESS_CHECKING); }));
    RunEventsFor(200ms);
    session.OnSearchStop();
    EXPECT_TRUE(session.IsStopPending());
    RunEventsFor(300ms);
    EXPECT_TRUE(session.IsRunActive()) << "the first stop waits for the download";
    QElapsedTimer timer;
    timer.start();
    session.OnSearchStopNow();
    ASSERT_TRUE(WaitUntil([&] { return front.halts == 1; }, 5s));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(session.IsStopPending());
    EXPECT_EQ(front.records.size(), 1u);
    EXPECT_EQ(front.errors, (std::vector<std::string>{kStoppedByUser + Url("/stall")}));
    EXPECT_EQ(doc.GetDownloadErrors(), 0);
    ASSERT_EQ(session.SiteStatus().Rows().size(), 1u);
    EXPECT_EQ(session.SiteStatus().Rows()[0].failuresInRow, 0);
    EXPECT_EQ(session.SiteStatus().Rows()[0].lastError, kStoppedByUser + Url("/stall"));
}

// A channel registered with the session is given each record that may alert, as data: the word,
// its index, the site and the line, on the main thread; a channel that is off is given none.
TEST_F(SessionTest, ARegisteredChannelIsGivenEachAlertAsData) {
    struct RecordingChannel : AlertChannel {
        explicit RecordingChannel(bool isOn) : on(isOn) {}
        std::string Name() const override { return "recording"; }
        bool IsOn() const override { return on; }
        void Send(const Alert& alert, Done done) override {
            alerts.push_back(alert);
            done(DeliveryOutcome::Delivered());
        }
        bool IsBusy() const override { return false; }
        bool on;
        std::vector<Alert> alerts;
    };
    RecordingChannel& on = session.Channels().Add(std::make_unique<RecordingChannel>(true));
    RecordingChannel& off = session.Channels().Add(std::make_unique<RecordingChannel>(false));
    Files({Url("/stock")}, "up\r\nmarket\r\n");
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(WaitUntil([&] { return on.alerts.size() == 2; }));
    EXPECT_TRUE(off.alerts.empty());
    const struct {
        const char* word;
        int wordIndex;
        const char* line;
    } expected[] = {
        {"market", 1, "<p>prices on the stock MARKET fell</p>"},
        {"up", 0, "<p>stock UP</p>"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const Alert& alert = on.alerts[i];
        SCOPED_TRACE(alert.record);
        EXPECT_EQ(alert.word, expected[i].word);
        EXPECT_EQ(alert.wordIndex, expected[i].wordIndex);
        EXPECT_EQ(alert.site, Url("/stock"));
        EXPECT_EQ(alert.line, expected[i].line);
        EXPECT_EQ(alert.record, doc.GetMatch(static_cast<int>(i)));
        EXPECT_EQ(alert.mode, "source");
    }
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// The alert rules through the session both programs run: a page that changes between runs, from
// the script of versions in AlertRuleCases, gives the records, entries and alerts the table
// says; the rules' state file that cannot be read is set aside and made anew; a site taken off
// the list drops its state.
#include "session/MonitorSession.h"

#include "core/HistoryFile.h"
#include "core/WexDoc.h"
#include "engine/run/AlertState.h"
#include "session/AlertChannel.h"
#include "tests/session/TestFrontEnd.h"
#include "tests/support/AlertRuleCases.h"
#include "tests/support/LocalServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Every alert the session hands out, as the channels get them.
struct CountingChannel : AlertChannel {
    std::string Name() const override { return "counting"; }
    void Send(const Alert& alert, Done done) override {
        alerts.push_back(alert);
        done(DeliveryOutcome::Delivered());
    }
    bool IsBusy() const override { return false; }
    std::vector<Alert> alerts;
};

class AlertRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsStore();
        MonitorRunConfig config;
        config.timing = {20ms, 2s};
        session.SetRunConfig(config);
    }
    void TearDown() override {
        session.Shutdown();
        ResetSettingsStore();
    }

    void Serve(const std::string& page) {
        std::lock_guard lock(m_pageMutex);
        m_page = page;
    }
    void Start(const std::string& words, const std::string& preferences,
               const std::vector<std::string>& paths = {"/page"}) {
        std::string sites;
        for (const std::string& path : paths)
            sites += server.Url(path) + "\r\n";
        data.Write("websites.dat", sites);
        data.Write("words.dat", words);
        data.Write("preferences.conf", preferences);
        session.OnInitialUpdate();
    }
    // One round; what it added to the search results.
    std::vector<std::string> RunOnce() {
        const std::size_t before = front.records.size();
        const int halts = front.halts;
        EXPECT_TRUE(session.OnSearchStart({0, true, {}}));
        EXPECT_TRUE(WaitUntil([&] { return front.halts > halts; }, 10s));
        RunEventsFor(20ms); // the alerts queued for the main thread
        return {front.records.begin() + static_cast<std::ptrdiff_t>(before), front.records.end()};
    }
    std::string Page() {
        std::lock_guard lock(m_pageMutex);
        return m_page;
    }

    TempDataDir data;
    LocalServer server{[this](httplib::Server& http) {
        http.Get("/(page|other)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page(), "text/html");
        });
    }};
    CWexDoc doc;
    TestFrontEnd front;
    MonitorSession session{doc, front};
    CountingChannel& channel = session.Channels().Add(std::make_unique<CountingChannel>());

private:
    std::mutex m_pageMutex;
    std::string m_page;
};

std::string WithAddress(std::string text, const std::string& address) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
        text.replace(at, 1, address), at += address.size();
    return text;
}

TEST_F(AlertRuleTest, EachRuleGivesTheRecordsEntriesAndAlertsOfItsTable) {
    for (const AlertRuleCase& c : AlertRuleCases()) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data.File(AlertState::kFileName));
        std::filesystem::remove(data.File("history.csv"));
        Start(kAlertRuleWords, "alerts.rule = " + c.rule +
                                   "\nalerts.gone = " + (c.gone ? "on" : "off") +
                                   "\nalerts.new_only = " + (c.newOnly ? "on" : "off") + "\n");
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            SCOPED_TRACE("run " + std::to_string(step + 1));
            Serve(c.steps[step].page);
            channel.alerts.clear();
            std::vector<std::string> expected;
            for (const std::string& shown : c.steps[step].shown)
                expected.push_back(WithAddress(shown, server.Url("/page")));
            EXPECT_EQ(RunOnce(), expected);
            EXPECT_EQ(channel.alerts.size(), c.steps[step].alerts);
            EXPECT_EQ(AlertRules::Name(session.RunRule()), c.rule);
        }
        EXPECT_TRUE(front.errors.empty()) << front.errors.front();
    }
}

// An alert of a word that has gone says so, with the word and the site, and no line.
TEST_F(AlertRuleTest, AGoneWordAlertsWithTheEntry) {
    Start("Weather\r\n", "alerts.rule = appears\nalerts.gone = on\n");
    Serve("weather\n");
    RunOnce();
    Serve("nothing\n");
    channel.alerts.clear();
    ASSERT_EQ(RunOnce().size(), 1u);
    ASSERT_EQ(channel.alerts.size(), 1u);
    const Alert& alert = channel.alerts[0];
    EXPECT_TRUE(alert.gone);
    EXPECT_EQ(alert.record, "Weather is no longer found at " + server.Url("/page"));
    EXPECT_EQ(alert.word, "Weather");
    EXPECT_EQ(alert.wordIndex, 0);
    EXPECT_EQ(alert.line, "");
    EXPECT_EQ(alert.rule, "appears");
    // Not a record of a hit: the history keeps records only.
    EXPECT_EQ(session.History().Read().size(), 1u);
}

TEST_F(AlertRuleTest, AStateFileThatCannotBeReadIsSetAsideAndMadeAnew) {
    const std::filesystem::path state = data.File(AlertState::kFileName);
    const std::filesystem::path aside = state.string() + ".unreadable";
    Start("weather\r\n", "alerts.rule = new-lines\n");
    data.Write(AlertState::kFileName, "# tarvolk alert state 1\nnot\ta state line\n");
    Serve("weather one\n");
    EXPECT_EQ(RunOnce().size(), 1u); // the run goes on, as a first check
    ASSERT_EQ(front.errors.size(), 1u);
    EXPECT_EQ(front.errors[0], "The alert state file " + state.string() +
                                   " could not be read (line 2); it was set aside as " +
                                   aside.string() + " and is made anew");
    EXPECT_EQ(data.Read(aside.filename().string()), "# tarvolk alert state 1\nnot\ta state line\n");
    // The new file holds what this run learnt: the same page again announces nothing.
    EXPECT_TRUE(RunOnce().empty());
    EXPECT_EQ(front.errors.size(), 1u);
}

TEST_F(AlertRuleTest, ASiteOrWordOffItsListDropsItsState) {
    Start("weather\r\nsale\r\n", "alerts.rule = appears\n", {"/page", "/other"});
    Serve("weather and sale\n");
    EXPECT_EQ(RunOnce().size(), 4u);
    const std::string kept = data.Read(AlertState::kFileName);
    EXPECT_NE(kept.find(server.Url("/other")), std::string::npos);
    EXPECT_NE(kept.find("\tsale\t"), std::string::npos);

    // /other and "sale" taken off: their state goes; the rest stays, so nothing is announced.
    data.Write("websites.dat", server.Url("/page") + "\r\n");
    data.Write("words.dat", "weather\r\n");
    EXPECT_TRUE(RunOnce().empty());
    const std::string left = data.Read(AlertState::kFileName);
    EXPECT_EQ(left.find(server.Url("/other")), std::string::npos) << left;
    EXPECT_EQ(left.find("\tsale\t"), std::string::npos) << left;
    EXPECT_NE(left.find(server.Url("/page") + "\tweather\t1\t"), std::string::npos) << left;

    // Put back, "sale" starts afresh: found where nothing was known is announced.
    data.Write("words.dat", "weather\r\nsale\r\n");
    const std::vector<std::string> again = RunOnce();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].rfind("sale found at ", 0), 0u) << again[0];
}

} // namespace

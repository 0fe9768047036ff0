// SPDX-License-Identifier: Apache-2.0
// The alert rules through tarvolk-cli: the table of AlertRuleCases, each version of the page read
// by a process of its own, so that what a rule remembers lives across processes; records come on
// standard output and alerts as mail to a local SMTP sink. --rule over alerts.rule for a run;
// --word-option saves a word's option, which the next run matches by.
#include "tests/e2e/SmtpSink.h"
#include "tests/support/AlertRuleCases.h"
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

using namespace std::chrono_literals;

class CliAlertRule : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1); }

    void Serve(const std::string& page) {
        std::lock_guard lock(m_mutex);
        m_page = page;
    }
    std::string Page() {
        std::lock_guard lock(m_mutex);
        return m_page;
    }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data-dir", data.Path().string(), "--once", "--rate",
                                         "0"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    void Lists(const std::string& preferences) {
        data.Write("websites.dat", server.Url("/page") + "\r\n");
        data.Write("words.dat", kAlertRuleWords);
        data.Write("preferences.conf", preferences);
        data.Write("email.dat", "127.0.0.1:" + std::to_string(mail.Port()) +
                                    "\r\nwatcher@example.org\r\nme@example.org\r\nEmail On\r\n");
    }

    // Before the server: its thread reads the page from its first request to its end.
    std::mutex m_mutex;
    std::string m_page;
    TempDataDir data;
    SmtpSink mail;
    LocalServer server{[this](httplib::Server& http) {
        http.Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page(), "text/html");
        });
    }};
};

std::string Shown(const std::vector<std::string>& shown, const std::string& address) {
    std::string out;
    for (std::string line : shown) {
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at)) {
            line.replace(at, 1, address);
            at += address.size();
        }
        out += line + "\n";
    }
    return out;
}

TEST_F(CliAlertRule, EachRuleGivesTheRecordsEntriesAndAlertsOfItsTableAcrossProcesses) {
    for (const AlertRuleCase& c : AlertRuleCases()) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data.File("alert-state.txt"));
        std::filesystem::remove(data.File("history.csv"));
        // The rule by --rule, the switches by the preferences.
        Lists(std::string("alerts.rule = once\nalerts.gone = ") + (c.gone ? "on" : "off") +
              "\nalerts.new_only = " + (c.newOnly ? "on" : "off") + "\n");
        std::size_t mailed = mail.Messages().size();
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            SCOPED_TRACE("run " + std::to_string(step + 1));
            Serve(c.steps[step].page);
            CliProcess cli(Args({"--rule", c.rule}));
            ASSERT_EQ(cli.Wait(20s), 0) << cli.Err();
            EXPECT_EQ(cli.Out(), Shown(c.steps[step].shown, server.Url("/page")));
            EXPECT_EQ(cli.Err().find(" Alert rule: " + c.rule + "\n") != std::string::npos,
                      c.rule != "once")
                << cli.Err();
            EXPECT_EQ(mail.Messages().size() - mailed, c.steps[step].alerts);
            mailed = mail.Messages().size();
        }
    }
}

TEST_F(CliAlertRule, ARuleThatIsNoneIsRefused) {
    CliProcess cli(Args({"--rule", "sometimes"}));
    EXPECT_EQ(cli.Wait(10s), 2);
    EXPECT_NE(cli.Err().find("--rule takes once, new-lines or appears"), std::string::npos)
        << cli.Err();
}

TEST_F(CliAlertRule, AWordOptionIsSavedForTheWordAndUsedByTheNextRun) {
    Lists("");
    data.Write("words.dat", "Ram\r\ncolou?r\r\n");
    CliProcess set({"--data-dir", data.Path().string(), "--word-option", "ram", "whole",
                    "--word-option", "colou?r", "regex"});
    ASSERT_EQ(set.Wait(10s), 0) << set.Err();
    EXPECT_EQ(set.Out(), "Ram: whole\ncolou?r: regex\n");
    EXPECT_EQ(data.Read("word-options.conf"),
              "# Options of search words: OPTION, a tab, the word as in words.dat\n"
              "whole\tRam\nregex\tcolou?r\n");

    Serve("<p>dramatic</p>\n<p>the Colour red, ram</p>\n");
    CliProcess run(Args({}));
    ASSERT_EQ(run.Wait(20s), 0) << run.Err();
    const std::string page = server.Url("/page");
    EXPECT_EQ(run.Out(), "Ram found at " + page +
                             " in the following html text: <p>the colour red, RAM</p>\n"
                             "colou?r found at " +
                             page + " in the following html text: <p>the COLOUR red, RAM</p>\n");

    CliProcess unknown({"--data-dir", data.Path().string(), "--word-option", "dram", "whole"});
    EXPECT_EQ(unknown.Wait(10s), 1);
    EXPECT_EQ(unknown.Err(), "tarvolk-cli: dram is not in the search words; nothing was saved\n");
}

} // namespace

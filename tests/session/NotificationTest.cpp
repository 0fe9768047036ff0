// SPDX-License-Identifier: Apache-2.0
// Desktop notifications, on a private session bus (the suite runs under dbus-run-session)
// with a stand-in for the desktop's notification service: what a record's notification says,
// that page text never reaches a service that reads markup as markup, that a click comes back
// to the front end, that a missing service is told once, and tarvolk-cli --notify from outside.
#include "core/WexDoc.h"
#include "session/DesktopNotifier.h"
#include "session/MonitorSession.h"
#include "tests/session/TestFrontEnd.h"
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestLoop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using namespace std::chrono_literals;

// One Notify call as the stand-in logged it.
struct Shown {
    // The order matches columns 1 to 6 of a log line, and ReadLog fills the struct by position.
    // All six are strings, so a field moved here alone would still compile and put values under
    // the wrong names.
    std::string appName, icon, summary, body, actions, desktopEntry;
};

// The stand-in service, started for one test and stopped after it.
class FakeService {
public:
    // Blocks until the process prints its first output, for at most 5 s. A failed start does not
    // throw; it shows only in IsReady, so a test asserts that before it sends anything.
    explicit FakeService(const std::string& log, const QStringList& extra = {}) {
        QStringList args{QStringLiteral("--log"), QString::fromStdString(log)};
        args += extra;
        m_process.start(QStringLiteral(TARVOLK_FAKE_NOTIFICATIONS), args);
        m_ready = m_process.waitForReadyRead(5000) &&
                  m_process.readAllStandardOutput().startsWith("ready");
    }
    // Stopping the process is not enough: the bus drops the name on its own time, so the
    // destructor polls until the name has no owner. AMissingServiceIsToldOnce depends on finding
    // no service there.
    ~FakeService() {
        m_process.kill();
        m_process.waitForFinished(5000);
        // The name is free again before the next test takes it.
        WaitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QLatin1String(DesktopNotifier::kService));
        });
    }
    bool IsReady() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Splits each line at its tabs. A file that does not exist yet gives an empty list, so tests can
// poll this while the service is still starting to write.
std::vector<Shown> ReadLog(const std::string& path) {
    std::vector<Shown> shown;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Empty fields are kept: "a\t\tb" gives "a", "" and "b". A notification without actions
        // therefore still has all its columns.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The text after the last tab has no tab to end it, so the loop leaves it for this line.
        fields.push_back(line.substr(start));
        // Column 0 is read but not kept. A line with any other number of columns is skipped, so a
        // count taken from the result covers complete lines only.
        if (fields.size() == 7)
            shown.push_back({fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    }
    return shown;
}

// The web server is shared by the whole suite, while gtest builds a new fixture, and so a new data
// directory and log path, for each test.
class NotificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new LocalServer([](httplib::Server& http) {
            http.Get("/shop", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("<p>Tickets are <b>on sale</b> & cheap</p>\n", "text/html");
            });
        });
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so a missing bus gives
        // this one message and not a series of timeouts.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "run this suite under dbus-run-session";
        ResetSettingsStore();
    }
    void TearDown() override { ResetSettingsStore(); }

    std::string Log() const { return (data.Path() / "notifications.log").string(); }
    // One site and one word that its page holds once, so a single round makes exactly one record.
    // Call it before the session or the command line reads the lists.
    void Lists() {
        data.Write("websites.dat", s_server->Url("/shop") + "\r\n");
        data.Write("words.dat", "on sale\r\n");
    }

    static LocalServer* s_server;
    TempDataDir data;
};

LocalServer* NotificationTest::s_server = nullptr;

TEST_F(NotificationTest, PageTextIsEscapedOnlyWhereTheServiceReadsMarkup) {
    struct Case {
        const char* capabilities;
        const char* body;
    };
    const Case cases[] = {
        {"body,body-markup,actions", "&lt;b&gt;on sale&lt;/b&gt; &amp; cheap"},
        {"body,actions", "<b>on sale</b> & cheap"},
    };
    for (const Case& c : cases) {
        // Without this the second case would find the first one's line, and the wait below could
        // end before its own notification arrived.
        std::filesystem::remove(Log());
        FakeService service(Log(), {QStringLiteral("--caps"), QString::fromLatin1(c.capabilities)});
        ASSERT_TRUE(service.IsReady());
        // A new notifier for each case, so nothing it learned from the first service can carry
        // over to the second.
        DesktopNotifier notifier;
        notifier.Notify("on sale found at http://a.example.org/", "<b>on sale</b> & cheap", false,
                        {});
        ASSERT_TRUE(WaitUntil([&] { return !notifier.IsBusy() && !ReadLog(Log()).empty(); }));
        const std::vector<Shown> shown = ReadLog(Log());
        ASSERT_EQ(shown.size(), 1u) << c.capabilities;
        EXPECT_EQ(shown[0].summary, "on sale found at http://a.example.org/");
        EXPECT_EQ(shown[0].body, c.body) << c.capabilities;
        EXPECT_EQ(shown[0].appName, "Tarvolk");
        EXPECT_EQ(shown[0].icon, "tarvolk");
        // Both services offer actions, so the empty field comes from the false passed to Notify.
        EXPECT_EQ(shown[0].actions, "");
    }
}

// A record of the session shows one notification: the word and the site, and the line; a click
// on it asks the front end to show that site's page.
TEST_F(NotificationTest, EachNewRecordIsShownAndAClickShowsItsPage) {
    FakeService service(Log(), {QStringLiteral("--click")});
    ASSERT_TRUE(service.IsReady());
    Lists();
    CWexDoc doc;
    TestFrontEnd front;
    front.showsNotifiedPages = true;
    MonitorSession session(doc, front);
    MonitorRunConfig config;
    config.timing = {20ms, 2s};
    session.SetRunConfig(config);
    session.OnInitialUpdate();
    // One round with no pause, so the run halts by itself and needs no OnSearchStop.
    MonitorSession::StartOptions options{0, true, {}};
    options.notify = true;
    ASSERT_TRUE(session.OnSearchStart(options));
    // The click comes back over the bus, independently of the run's halt, so the test waits for
    // both.
    ASSERT_TRUE(WaitUntil([&] { return front.halts == 1 && !front.clicked.empty(); }));
    const std::vector<Shown> shown = ReadLog(Log());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "on sale found at " + s_server->Url("/shop"));
    // The record's line is in lower case with the found word in capitals, and is escaped after
    // that: "<b>on sale</b>" becomes "<b>ON SALE</b>" and then "&lt;b&gt;ON SALE&lt;/b&gt;".
    EXPECT_EQ(shown[0].body,
              "&lt;p&gt;tickets are &lt;b&gt;ON SALE&lt;/b&gt; &amp; cheap&lt;/p&gt;");
    EXPECT_EQ(shown[0].actions, "default,Show");
    EXPECT_EQ(shown[0].desktopEntry, TARVOLK_APP_ID);
    EXPECT_EQ(front.clicked, (std::vector<std::string>{s_server->Url("/shop")}));
    EXPECT_TRUE(front.unavailable.empty());
    session.Shutdown();
}

TEST_F(NotificationTest, AMissingServiceIsToldOnce) {
    DesktopNotifier notifier;
    int told = 0;
    QString why;
    QObject::connect(&notifier, &DesktopNotifier::Unavailable, [&](const QString& text) {
        ++told;
        why = text;
    });
    // Both calls are made before the test runs the event loop, so the second is already waiting
    // when the first one's failure is told.
    notifier.Notify("a", "b", false, {});
    notifier.Notify("c", "d", false, {});
    ASSERT_TRUE(WaitUntil([&] { return !notifier.IsBusy(); }, 15s));
    // Gives a second, late signal time to arrive; without it the count could be read too early.
    RunEventsFor(100ms);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(why.contains(QStringLiteral("notification service"))) << why.toStdString();
}

TEST_F(NotificationTest, CommandLineNotifiesAndSaysOnceWhenItCannot) {
    Lists();
    {
        FakeService service(Log());
        ASSERT_TRUE(service.IsReady());
        CliProcess first({"--data-dir", data.Path().string(), "--once", "--notify"});
        ASSERT_EQ(first.Wait(20s), 0) << first.Err();
        // The log is read without waiting: the program must have delivered its notification before
        // it exits.
        ASSERT_EQ(ReadLog(Log()).size(), 1u) << first.Err();
        EXPECT_EQ(ReadLog(Log())[0].summary, "on sale found at " + s_server->Url("/shop"));
        EXPECT_EQ(ReadLog(Log())[0].actions, "") << "nothing to show a page in";
        // The same line again, alerting on new lines only: quiet.
        CliProcess again({"--data-dir", data.Path().string(), "--once", "--notify", "--new-only"});
        ASSERT_EQ(again.Wait(20s), 0) << again.Err();
        EXPECT_EQ(ReadLog(Log()).size(), 1u);
        EXPECT_EQ(again.Out(), first.Out()) << "the record is still printed";
    }
    // No session bus: said once, and the run goes on.
    data.Write("websites.dat", s_server->Url("/shop") + "\r\n" + s_server->Url("/shop?b") + "\r\n");
    // The server matches the path without the query, so both addresses give the same page and the
    // run makes two records. That is two occasions to complain about the bus, against the single
    // message expected below.
    CliProcess noBus({"--data-dir", data.Path().string(), "--once", "--rate", "0", "--notify"},
                     {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tarvolk-test-bus"});
    ASSERT_EQ(noBus.Wait(20s), 0) << noBus.Err();
    EXPECT_EQ(std::count(noBus.Out().begin(), noBus.Out().end(), '\n'), 2);
    const std::string told = "tarvolk-cli: no desktop notifications: ";
    ASSERT_NE(noBus.Err().find(told), std::string::npos) << noBus.Err();
    // The first and last positions are equal only if the text occurs once. If it were absent both
    // would be npos and also equal, which is why the assertion above comes first.
    EXPECT_EQ(noBus.Err().find(told), noBus.Err().rfind(told));
}

} // namespace

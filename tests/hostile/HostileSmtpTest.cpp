// SPDX-License-Identifier: Apache-2.0
// The SMTP alert sender against servers that break the protocol: reply lines far longer than
// the 512 bytes SMTP allows, garbage, an endless line and an endless reply. Each alert must end
// (bounded by the reply time-out, or sooner), record what the user needs to know, release the
// worker and leave the sender idle. The well-behaved faults are in tests/mail.
#include "core/MonitorSignals.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "mail/SmtpAlertSender.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/SmtpCommands.h"
#include "tests/support/TestLoop.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using namespace SmtpCommands;

// Writes its greeting, then one text over and over for as long as the client stays connected.
class FloodServer {
public:
    FloodServer(std::string greeting, std::string repeated)
        : m_greeting(std::move(greeting)), m_repeated(std::move(repeated)) {
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                                 [this, socket] { Fill(socket); });
                socket->write(m_greeting.data(), static_cast<qint64>(m_greeting.size()));
                Fill(socket);
            }
        });
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_server.serverPort()); }
    qint64 BytesWritten() const { return m_written; }

private:
    void Fill(QTcpSocket* socket) {
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 256 * 1024) {
            const qint64 n =
                socket->write(m_repeated.data(), static_cast<qint64>(m_repeated.size()));
            if (n <= 0)
                return;
            m_written += n;
        }
    }

    std::string m_greeting;
    std::string m_repeated;
    QTcpServer m_server;
    qint64 m_written = 0;
};

class HostileSmtpTest : public ::testing::Test {
protected:
    void TearDown() override { g_emailSettings.RemoveAll(); }

    // Sends one alert through the server and waits until the sender is idle again.
    bool SendThrough(const std::string& server, std::chrono::milliseconds replyTimeout,
                     std::chrono::milliseconds longest = 10s) {
        g_emailSettings = StringList{server, "alerts@example.org", "me@example.net", "email on"};
        sender.SetReplyTimeout(replyTimeout);
        const int index = doc.AddMatch("stock found at http://example.org/ in the following "
                                       "html text: STOCK");
        sender.OnSendAlert(AlertRequest::FromSettings(doc, index));
        return WaitUntil([this] { return !sender.IsBusy(); }, longest);
    }
    // The one error entry begins with the historic text and shows only printable ASCII of
    // what the server sent.
    void ExpectOneEntry(const std::string& start, const std::string& detail = {}) {
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(start + " (", 0), 0u) << errors[0];
        if (!detail.empty()) {
            EXPECT_EQ(errors[0], start + " (" + detail + ")");
        }
        for (const char c : errors[0]) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << errors[0];
        }
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (int i = 0; i < doc.GetErrorCount(); ++i)
            errors.push_back(doc.GetError(i));
        return errors;
    }

    CWexDoc doc;
    MonitorSignals monitorSignals;
    SmtpAlertSender sender{doc, monitorSignals, {}};
};

TEST_F(HostileSmtpTest, ReplyLinesLongerThanSmtpAllowsAreReadWhole) {
    SmtpScript script;
    script.greeting = {"220 " + std::string(600, 'g') + "\r\n"};
    script.replies["HELO"] = {"250-" + std::string(1000, 'h') + "\r\n",
                              "250 " + std::string(5000, 'i') + "\r\n"};
    script.replies["MAIL"] = {"250 " + std::string(700, 'm') + "\r\n"};
    ScriptedSmtpServer server(script);
    ASSERT_TRUE(SendThrough(server.Address(), 2s));
    ASSERT_EQ(server.Sessions().size(), 1u);
    EXPECT_EQ(server.Sessions()[0].commands,
              (std::vector<std::string>{kHelo, kMail, kRcpt, kData, kQuit}));
    EXPECT_TRUE(server.Sessions()[0].dataDone);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(monitorSignals.AlertDoneEvent().Wait(0ms));
}

TEST_F(HostileSmtpTest, GarbageIsARefusalNeverACrash) {
    struct Case {
        const char* name;
        std::vector<std::string> greeting;
        std::vector<std::string> heloReply;
        std::vector<std::string> commands;
        const char* headline;
    };
    const std::vector<Case> cases = {
        {"binary greeting, wordy reply",
         {std::string("\xff\xfe\x00\x01\x7f garbage\r\n", 14)},
         {"hello to you too\r\n"},
         {kHelo, kQuit},
         SmtpAlertSender::kGreetingRefused},
        {"no line ends at all",
         {"\x1b[2J"},
         {"\x01\x02\x03"},
         {kHelo, kQuit},
         SmtpAlertSender::kNoAnswer},
        {"a zero byte cuts the rest of its block",
         {"220 ok\r\n"},
         {std::string("2\x00"
                      "50 ok\r\n",
                      8)},
         {kHelo, kQuit},
         SmtpAlertSender::kNoAnswer},
        {"codes without text, bare LF, stray CR",
         {"220\n"},
         {"\r\r250\n"},
         {kHelo, kQuit},
         SmtpAlertSender::kGreetingRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.ClearErrors();
        SmtpScript script;
        script.greeting = c.greeting;
        script.replies["HELO"] = c.heloReply;
        ScriptedSmtpServer server(script);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(SendThrough(server.Address(), 300ms));
        EXPECT_LT(clock.elapsed(), 3000);
        ASSERT_EQ(server.Sessions().size(), 1u);
        EXPECT_EQ(server.Sessions()[0].commands, c.commands);
        ExpectOneEntry(c.headline);
        EXPECT_TRUE(monitorSignals.AlertDoneEvent().Wait(0ms));
    }
}

TEST_F(HostileSmtpTest, AnEndlessLineIsNotWaitedFor) {
    FloodServer server("220 ", std::string(64 * 1024, 'x'));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(SendThrough(server.Address(), 20s, 10s));
    // Given up once the line passed its limit, long before the reply time-out.
    EXPECT_LT(clock.elapsed(), 5000);
    ExpectOneEntry(SmtpAlertSender::kNoAnswer,
                   "a line of the greeting passed " +
                       std::to_string(SmtpAlertSender::kMaxReplyLineBytes) + " bytes");
    EXPECT_TRUE(monitorSignals.AlertDoneEvent().Wait(0ms));
    RunEventsFor(100ms);
    EXPECT_LT(server.BytesWritten(), 64 * 1024 * 1024);
}

TEST_F(HostileSmtpTest, AnEndlessReplyEndsWithTheReplyTimeOut) {
    FloodServer server("220-welcome\r\n", "220-and more\r\n");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(SendThrough(server.Address(), 300ms));
    // Greeting, HELO and QUIT each wait their time-out at most.
    EXPECT_LT(clock.elapsed(), 5000);
    ExpectOneEntry(SmtpAlertSender::kNoAnswer, "no greeting within 300 ms");
    EXPECT_TRUE(monitorSignals.AlertDoneEvent().Wait(0ms));
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// The URL channels against real peers on 127.0.0.1: an HTTP server that records what it is
// sent (json, ntfy, and apprise's form:// hand-off), the mosquitto broker with a subscriber,
// and a session run whose records go to the channels of channels.txt. Also what a URL shows
// (secrets masked) and how a line is cut to a channel's size.
#include "core/ChannelList.h"
#include "core/SiteOptions.h"
#include "core/WexDoc.h"
#include "session/AlertText.h"
#include "session/AppriseChannel.h"
#include "session/ChannelUrl.h"
#include "session/HttpChannel.h"
#include "session/MonitorSession.h"
#include "session/MqttChannel.h"
#include "session/TestAlert.h"
#include "session/UrlChannels.h"
#include "tests/session/TestFrontEnd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestLoop.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

using RecordingServer = RecordingHttpServer;
using Received = RecordingHttpServer::Received;

QJsonObject ParseObject(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

Alert SampleAlert() {
    Alert alert;
    alert.word = "market";
    alert.site = "https://example.org/prices";
    alert.line = "<p>prices on the stock MARKET fell</p>";
    alert.record =
        "market found at https://example.org/prices in the following html text: " + alert.line;
    alert.time = 1714564987;
    alert.mode = "source";
    alert.rule = "every record";
    return alert;
}

// Sends one alert through the channel of `url` and waits for its outcome.
std::optional<DeliveryOutcome> Deliver(const std::string& url, const Alert& alert = SampleAlert(),
                                       std::chrono::milliseconds longest = 20s) {
    const ChannelUrl parsed(url);
    EXPECT_TRUE(parsed.Valid()) << parsed.Problem();
    std::unique_ptr<AlertChannel> channel = UrlChannels::Make(parsed);
    std::optional<DeliveryOutcome> outcome;
    channel->Send(alert, [&outcome](const DeliveryOutcome& ended) { outcome = ended; });
    EXPECT_TRUE(WaitUntil([&] { return outcome.has_value(); }, longest)) << url;
    EXPECT_FALSE(channel->IsBusy());
    return outcome;
}

TEST(ChannelUrlTest, ShowsEveryUrlWithItsSecretsMasked) {
    const struct {
        const char* url;
        const char* masked;
    } cases[] = {
        {"json://127.0.0.1:8080/hook", "json://127.0.0.1:8080/hook"},
        {"jsons://user:s3cret@example.org/hook?key=abc123&quiet=22:00-07:00",
         "jsons://user:***@example.org/hook?key=***&quiet=22:00-07:00"},
        {"ntfys://:tk_token@ntfy.example.org/alerts?priority=5",
         "ntfys://:***@ntfy.example.org/alerts?priority=5"},
        {"mqtt://home:pw@[::1]:1883/tarvolk/alerts", "mqtt://home:***@[::1]:1883/tarvolk/alerts"},
        // Schemes handed to apprise carry tokens in the host and the path.
        {"tgram://123456789:AAbbCC/987654", "tgram://***/***"},
        {"mailto://me:pw@mail.example.org", "mailto://***:***@mail.example.org"},
        {"form://127.0.0.1:9/hook/secret", "form://127.0.0.1:9/***/***"},
    };
    for (const auto& c : cases) {
        const ChannelUrl url(c.url);
        EXPECT_TRUE(url.Valid()) << c.url << ": " << url.Problem();
        EXPECT_EQ(url.Masked(), c.masked) << c.url;
    }
    EXPECT_EQ(ChannelUrl("ntfy://u:p@h.example/t").Password(), "p");
}

TEST(ChannelUrlTest, RefusesWhatCannotBeAChannel) {
    for (const char* url :
         {"", "127.0.0.1/hook", "json:///hook", "json://host:0/x", "json://host:70000/x",
          "ntfy://host", "ntfy://host/a/b", "mqtt://host/", "json://host/with space",
          "1json://host/x", "ntfy://host/topic?priority=9", "ntfy://host/topic?priority=loud",
          "json://host/x?escalate=maybe"}) {
        const ChannelUrl parsed(url);
        EXPECT_FALSE(parsed.Valid()) << url;
        EXPECT_FALSE(parsed.Problem().empty()) << url;
    }
}

// The line is cut around the hit, to the limit, never inside a UTF-8 character.
TEST(AlertTextTest, TheLineIsCutAroundTheHitWithinTheLimit) {
    Alert alert = SampleAlert();
    alert.word = "needle";
    const std::string filler(300, 'a');
    const std::string euro = "\xe2\x82\xac";
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += euro;
    const struct {
        std::string line;
        std::size_t limit;
        std::string mustHold;
    } cases[] = {
        {"short NEEDLE line", 100, "short NEEDLE line"},
        {filler + " NEEDLE " + filler, 40, "NEEDLE"},
        {"NEEDLE " + filler, 40, "NEEDLE"},
        {filler + " NEEDLE", 40, "NEEDLE"},
        {wide + " NEEDLE " + wide, 41, "NEEDLE"},
        {wide + wide, 50, ""},
    };
    for (const auto& c : cases) {
        alert.line = c.line;
        const std::string cut = AlertText::Excerpt(alert, c.limit);
        SCOPED_TRACE(cut);
        EXPECT_LE(cut.size(), c.limit);
        EXPECT_NE(cut.find(c.mustHold), std::string::npos);
        EXPECT_EQ(QString::fromUtf8(cut.data(), static_cast<qsizetype>(cut.size()))
                      .toUtf8()
                      .toStdString(),
                  cut)
            << "a character was cut";
        if (c.line.size() > c.limit) {
            EXPECT_GE(cut.size(), c.limit - 8) << "the room is used";
        }
    }
    EXPECT_EQ(AlertText::Title(alert), "needle found at https://example.org/prices");
}

TEST(JsonChannelTest, PostsOneObjectWithTheAlert) {
    RecordingServer server;
    const auto outcome = Deliver(server.Url("json", "/hook?key=abc&quiet=00:00-00:00"));
    ASSERT_TRUE(outcome && outcome->IsDelivered()) << (outcome ? outcome->entry : "");
    const std::vector<Received> got = server.Taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/hook");
    EXPECT_EQ(got[0].contentType, "application/json");
    const QJsonObject object = ParseObject(got[0].body);
    const Alert alert = SampleAlert();
    EXPECT_EQ(object.value(QStringLiteral("word")).toString().toStdString(), alert.word);
    EXPECT_EQ(object.value(QStringLiteral("site")).toString().toStdString(), alert.site);
    EXPECT_EQ(object.value(QStringLiteral("line")).toString().toStdString(), alert.line);
    EXPECT_EQ(object.value(QStringLiteral("record")).toString().toStdString(), alert.record);
    EXPECT_EQ(object.value(QStringLiteral("title")).toString().toStdString(),
              "market found at https://example.org/prices");
    EXPECT_EQ(object.value(QStringLiteral("mode")).toString(), QStringLiteral("source"));
    EXPECT_EQ(object.value(QStringLiteral("rule")).toString(), QStringLiteral("every record"));
    EXPECT_TRUE(
        object.value(QStringLiteral("time")).toString().startsWith(QStringLiteral("2024-05-")));
}

TEST(NtfyChannelTest, PublishesTitleMessageClickTagsAndPriority) {
    RecordingServer server;
    const auto outcome =
        Deliver(server.Url("ntfy", "/alerts?tags=chart,warning&priority=high", "watcher:pa55@"));
    ASSERT_TRUE(outcome && outcome->IsDelivered()) << (outcome ? outcome->entry : "");
    const std::vector<Received> got = server.Taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/");
    EXPECT_EQ(got[0].authorization, "Basic " + QByteArray("watcher:pa55").toBase64().toStdString());
    const QJsonObject object = ParseObject(got[0].body);
    EXPECT_EQ(object.value(QStringLiteral("topic")).toString(), QStringLiteral("alerts"));
    EXPECT_EQ(object.value(QStringLiteral("title")).toString().toStdString(),
              "market found at https://example.org/prices");
    EXPECT_EQ(object.value(QStringLiteral("message")).toString().toStdString(), SampleAlert().line);
    EXPECT_EQ(object.value(QStringLiteral("click")).toString().toStdString(), SampleAlert().site);
    EXPECT_EQ(object.value(QStringLiteral("tags")).toArray(),
              QJsonArray({QStringLiteral("chart"), QStringLiteral("warning")}));
    EXPECT_EQ(object.value(QStringLiteral("priority")).toInt(), 4);
}

// How a server's answer or its absence ends a delivery.
TEST(HttpChannelTest, AnswersAreDeliveredTemporaryPermanentOrARefusedLogin) {
    RecordingServer server;
    using Kind = DeliveryOutcome::Kind;
    const struct {
        std::string url;
        Kind kind;
        std::optional<std::chrono::seconds> retryAfter;
    } cases[] = {
        {server.Url("json", "/status/204"), Kind::Delivered, std::nullopt},
        {server.Url("json", "/status/429"), Kind::TemporaryFailure, 7s},
        {server.Url("json", "/status/503"), Kind::TemporaryFailure, std::nullopt},
        {server.Url("json", "/status/408"), Kind::TemporaryFailure, std::nullopt},
        {server.Url("json", "/status/404"), Kind::PermanentFailure, std::nullopt},
        {server.Url("json", "/status/401"), Kind::PermanentFailure, std::nullopt},
        {server.Url("ntfy", "/status", "u:p@"), Kind::Delivered, std::nullopt},
        {server.Url("json", "/status/403", "u:p@"), Kind::LoginRefused, std::nullopt},
        {server.Url("json", "/status/302"), Kind::PermanentFailure, std::nullopt},
        {"json://127.0.0.1:" + std::to_string(ClosedPort()) + "/x?key=topsecret",
         Kind::TemporaryFailure, std::nullopt},
        {server.Url("jsons", "/x?key=topsecret"), Kind::PermanentFailure, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto outcome = Deliver(c.url);
        ASSERT_TRUE(outcome) << c.url;
        EXPECT_EQ(outcome->kind, c.kind) << c.url << ": " << outcome->entry;
        EXPECT_EQ(outcome->retryAfter, c.retryAfter) << c.url;
        if (c.kind != Kind::Delivered) {
            EXPECT_NE(outcome->entry.find(ChannelUrl(c.url).Masked()), std::string::npos)
                << outcome->entry;
            EXPECT_EQ(outcome->entry.find(":p@"), std::string::npos) << outcome->entry;
            EXPECT_EQ(outcome->entry.find("topsecret"), std::string::npos) << outcome->entry;
        }
    }
    EXPECT_EQ(HttpChannel::ParseRetryAfter("Wed, 21 Oct 2015 07:28:00 GMT"),
              std::chrono::seconds(0));
    EXPECT_EQ(HttpChannel::ParseRetryAfter("soon"), std::nullopt);
}

// The secure form checks the certificate against the trusted authorities for the URL's host
// name: a server whose authority is not trusted, or whose certificate names another host, gets
// nothing; with its authority trusted (as the system's store would be) it gets the alert.
TEST(HttpChannelTest, TheSecureFormChecksTheCertificateAndItsName) {
    const TestCertificates& certs = TestCertificates::Get();
    ASSERT_TRUE(certs.ok);
    const struct {
        const char* certificate;
        bool trustCa;
        bool delivered;
    } cases[] = {
        {"server.crt", false, false}, // an authority nobody trusts
        {"server.crt", true, true},
        {"other.crt", true, false}, // trusted, but for mail.example.org
    };
    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    for (const auto& c : cases) {
        httplib::SSLServer https(certs.Path(c.certificate).toStdString().c_str(),
                                 certs.Path("server.key").toStdString().c_str());
        std::atomic<int> posts{0};
        https.Post("/hook", [&posts](const httplib::Request&, httplib::Response& res) {
            ++posts;
            res.set_content("ok", "text/plain");
        });
        const int port = https.bind_to_any_port("127.0.0.1");
        std::thread serving([&https] { https.listen_after_bind(); });
        QSslConfiguration trusted = system;
        if (c.trustCa)
            trusted.setCaCertificates(system.caCertificates() << certs.ca);
        QSslConfiguration::setDefaultConfiguration(trusted);
        const auto outcome = Deliver("jsons://127.0.0.1:" + std::to_string(port) + "/hook");
        QSslConfiguration::setDefaultConfiguration(system);
        https.stop();
        serving.join();
        ASSERT_TRUE(outcome) << c.certificate;
        EXPECT_EQ(outcome->IsDelivered(), c.delivered) << c.certificate << ": " << outcome->entry;
        EXPECT_EQ(posts.load(), c.delivered ? 1 : 0) << c.certificate;
        if (!c.delivered) {
            EXPECT_EQ(outcome->kind, DeliveryOutcome::Kind::PermanentFailure) << outcome->entry;
        }
    }
}

// The real broker, started on a free port, with a subscriber that takes one message.
class Broker {
public:
    // With `user` and `password`, only that login is let in.
    explicit Broker(const QString& user = {}, const QString& password = {}) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (program.isEmpty() || !m_dir.isValid())
            return;
        m_port = ClosedPort(); // free a moment ago: the broker takes it
        QString settings = QStringLiteral("listener %1 127.0.0.1\npersistence false\n").arg(m_port);
        if (user.isEmpty()) {
            settings += QStringLiteral("allow_anonymous true\n");
        } else {
            // The broker may drop to a user of its own, which must still read the file.
            const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
            ChildProcess make("mosquitto_passwd", {"-c", "-b", passwords.toStdString(),
                                                   user.toStdString(), password.toStdString()});
            if (make.ExitCode(20s) != 0)
                return;
            QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) |
                                                    QFile::ReadOther | QFile::ExeOther);
            QFile::setPermissions(passwords, QFile::permissions(passwords) | QFile::ReadOther);
            settings += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
        }
        const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(settings.toUtf8());
        file.close();
        // Under timeout(1), so that a test program that dies leaves no broker behind for long.
        m_broker = std::make_unique<ChildProcess>(
            "timeout",
            std::vector<std::string>{"120", program.toStdString(), "-c", config.toStdString()});
        m_ready =
            m_broker->Started() && WaitUntil([this] { return AcceptsConnections(m_port); }, 10s);
    }
    bool Ready() const { return m_ready; }
    int Port() const { return m_port; }

    // Subscribes to `topic` for one message; true once the subscription stands.
    bool Subscribe(const QString& topic) {
        m_subscriber = std::make_unique<ChildProcess>(
            "timeout", std::vector<std::string>{"120", "mosquitto_sub", "-h", "127.0.0.1", "-p",
                                                std::to_string(m_port), "-t", topic.toStdString(),
                                                "-q", "1", "-C", "1", "-W", "60"});
        if (!m_subscriber->Started())
            return false;
        // No message tells when a subscription stands: give the client a moment to connect.
        RunEventsFor(500ms);
        return true;
    }
    QByteArray Received(std::chrono::milliseconds longest) {
        return QByteArray::fromStdString(m_subscriber->Out(longest)).trimmed();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ChildProcess> m_broker;
    std::unique_ptr<ChildProcess> m_subscriber;
    int m_port = 0;
    bool m_ready = false;
};

TEST(MqttChannelTest, PublishesTheAlertToTheRealBroker) {
    Broker broker;
    if (!broker.Ready())
        GTEST_SKIP() << "mosquitto is not installed";
    ASSERT_TRUE(broker.Subscribe(QStringLiteral("tarvolk/alerts")));
    const auto outcome =
        Deliver("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/tarvolk/alerts");
    ASSERT_TRUE(outcome && outcome->IsDelivered()) << (outcome ? outcome->entry : "");
    const QJsonObject object = ParseObject(broker.Received(20s).toStdString());
    EXPECT_EQ(object.value(QStringLiteral("word")).toString(), QStringLiteral("market"));
    EXPECT_EQ(object.value(QStringLiteral("site")).toString().toStdString(), SampleAlert().site);

    // No broker on the port: tried again later.
    const auto refused = Deliver("mqtt://127.0.0.1:" + std::to_string(ClosedPort()) + "/t");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, DeliveryOutcome::Kind::TemporaryFailure) << refused->entry;
}

// A broker that refuses the login: one refused login, which the outbox holds its alerts for.
TEST(MqttChannelTest, ARefusedLoginIsSaidAsSuch) {
    Broker broker(QStringLiteral("home"), QStringLiteral("s3cret"));
    if (!broker.Ready())
        GTEST_SKIP() << "mosquitto is not installed";
    const std::string at = "@127.0.0.1:" + std::to_string(broker.Port()) + "/tarvolk/alerts";
    const auto right = Deliver("mqtt://home:s3cret" + at);
    ASSERT_TRUE(right);
    EXPECT_TRUE(right->IsDelivered()) << right->entry;
    const auto wrong = Deliver("mqtt://home:wrong" + at);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->kind, DeliveryOutcome::Kind::LoginRefused) << wrong->entry;
    EXPECT_NE(wrong->entry.find("mqtt://home:***@"), std::string::npos) << wrong->entry;
    EXPECT_EQ(wrong->entry.find("wrong"), std::string::npos) << wrong->entry;
}

TEST(AppriseChannelTest, HandsOtherSchemesToApprise) {
    if (QStandardPaths::findExecutable(QStringLiteral("apprise")).isEmpty())
        GTEST_SKIP() << "apprise is not installed";
    RecordingServer server;
    const auto outcome = Deliver(server.Url("form", "/hook"), SampleAlert(), 60s);
    ASSERT_TRUE(outcome && outcome->IsDelivered()) << (outcome ? outcome->entry : "");
    const std::vector<Received> got = server.Taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/hook");
    // A form's blanks are "+".
    const QUrlQuery form(
        QString::fromStdString(got[0].body).replace(QLatin1Char('+'), QStringLiteral("%20")));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded).toStdString(),
              "market found at https://example.org/prices");
    EXPECT_EQ(form.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded).toStdString(),
              SampleAlert().line);
}

TEST(AppriseChannelTest, WithoutAppriseTheEntrySaysItIsNotInstalled) {
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    const auto outcome = Deliver("discord://123/abc");
    qputenv("PATH", path);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, DeliveryOutcome::Kind::PermanentFailure);
    EXPECT_NE(outcome->entry.find("not installed"), std::string::npos) << outcome->entry;
    EXPECT_NE(outcome->entry.find("discord://***/***"), std::string::npos) << outcome->entry;
}

// A run sends each record to every channel of channels.txt, beside mail and notification;
// what fails is an entry with the URL masked.
TEST(ChannelSessionTest, EachRecordGoesToEveryListedChannel) {
    ResetSettingsStore();
    TempDataDir data;
    RecordingServer server;
    data.Write("websites.dat", server.Page() + "\r\n");
    data.Write("words.dat", "stock\r\nmarket\r\n");
    // The site is read as text although the run reads source: its alerts say so.
    SiteOptions siteOptions;
    ASSERT_TRUE(siteOptions.Set(server.Page(), SiteOptions::kMode, "text"));
    ASSERT_TRUE(siteOptions.Save());
    ChannelList channels;
    channels.Add(server.Url("json", "/hook"));
    channels.Add(server.Url("ntfy", "/phone"));
    channels.Add(server.Url("json", "/status/404", "u:secret@"));
    channels.Add("ntfy://host.example/a/b");
    ASSERT_TRUE(channels.Save());
    struct stat info {};
    ASSERT_EQ(::stat(ChannelList::Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the channels are the owner's alone";

    CWexDoc doc;
    TestFrontEnd front;
    {
        MonitorSession session(doc, front);
        MonitorRunConfig config;
        config.timing = {20ms, 2s};
        session.SetRunConfig(config);
        session.OnInitialUpdate();
        ASSERT_TRUE(session.OnSearchStart({0, true, {}}));
        ASSERT_TRUE(WaitUntil([&] { return front.halts == 1; }, 10s));
        ASSERT_TRUE(WaitUntil([&] { return !session.IsSendingToChannels(); }, 10s));
        session.Shutdown();
    }
    ASSERT_EQ(front.notices.size(), 1u);
    EXPECT_NE(front.notices[0].find("ntfy://host.example/a/b cannot be used"), std::string::npos)
        << front.notices[0];
    std::vector<std::string> posted;
    for (const Received& got : server.Taken()) {
        if (got.path == "/hook") {
            EXPECT_EQ(ParseObject(got.body).value(QStringLiteral("mode")).toString(),
                      QStringLiteral("text"))
                << got.body;
        }
        posted.push_back(
            got.path + " " +
            ParseObject(got.body).value(QStringLiteral("title")).toString().toStdString());
    }
    std::sort(posted.begin(), posted.end());
    const std::string at = " found at " + server.Page();
    EXPECT_EQ(posted, (std::vector<std::string>{
                          "/ market" + at, "/ stock" + at, "/hook market" + at, "/hook stock" + at,
                          "/status/404 market" + at, "/status/404 stock" + at}));
    ASSERT_EQ(front.errors.size(), 2u);
    for (const std::string& error : front.errors) {
        EXPECT_NE(error.find("u:***@127.0.0.1"), std::string::npos) << error;
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
    ResetSettingsStore();
}

TEST(TestAlertTest, SaysHowTheTestAlertEnded) {
    RecordingServer server;
    TestAlert test;
    std::optional<DeliveryOutcome> outcome;
    QObject::connect(&test, &TestAlert::finished,
                     [&outcome](const DeliveryOutcome& ended) { outcome = ended; });
    std::string problem;
    EXPECT_FALSE(test.Start("nothing", &problem));
    EXPECT_FALSE(problem.empty());
    ASSERT_TRUE(test.Start(server.Url("json", "/test")));
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->IsDelivered());
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(ParseObject(server.Taken()[0].body).value(QStringLiteral("line")).toString(),
              QString::fromLatin1(TestAlert::kLine));

    // It names no page, so a push gets no click target.
    outcome.reset();
    ASSERT_TRUE(test.Start(server.Url("ntfy", "/alerts")));
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->IsDelivered());
    ASSERT_EQ(server.Count(), 2u);
    EXPECT_FALSE(ParseObject(server.Taken()[1].body).contains(QStringLiteral("click")));

    // A test alert is not kept: its entry does not promise that it will be tried again.
    outcome.reset();
    ASSERT_TRUE(test.Start("json://127.0.0.1:" + std::to_string(ClosedPort()) + "/test"));
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->IsDelivered());
    EXPECT_NE(outcome->entry.find("could not be reached"), std::string::npos) << outcome->entry;
    EXPECT_EQ(outcome->entry.find("tried again"), std::string::npos) << outcome->entry;
}

} // namespace

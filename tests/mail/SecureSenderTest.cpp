// SPDX-License-Identifier: Apache-2.0
// The sender with a security or a login set, against the secure scripted server on 127.0.0.1:
// STARTTLS and TLS on connect with a certificate the tests' own authority signed (trusted
// through the socket's test hook) or one nothing trusts, AUTH PLAIN and LOGIN accepted and
// refused, and the faults that must never lead to mail in the clear.
#include "core/MonitorSignals.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "mail/FixedPasswordSource.h"
#include "mail/SmtpAlertSender.h"
#include "mail/SmtpTranscript.h"
#include "mail/TestEmail.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/SecureSmtpServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestLoop.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kPassword = "s3cret pass";

// Keeps the exchange in the order it was reported, with a two-character mark for the direction: ">
// " sent, "< " received, "* " a note of the sender's own. The tests compare whole lines, so the
// mark belongs to the expected text, as in "* Sent".
struct Lines : SmtpTranscript {
    void OnSmtpSent(const std::string& line) override { all.push_back("> " + line); }
    void OnSmtpReceived(const std::string& line) override { all.push_back("< " + line); }
    void OnSmtpNote(const std::string& text) override { all.push_back("* " + text); }
    std::vector<std::string> all;
};

// The password and every encoding of it that goes on the wire.
std::vector<std::string> Secrets(const std::string& user, const std::string& password) {
    // fromStdString takes the length from the string, so the NUL bytes in the PLAIN form below are
    // encoded too and do not end the text.
    const auto b64 = [](const std::string& text) {
        return QByteArray::fromStdString(text).toBase64().toStdString();
    };
    // LOGIN sends the password alone in base64, PLAIN sends NUL, user, NUL, password as one block.
    // Base64 works in groups of three bytes, so whether the first form shows up inside the second
    // depends on the user name: "watcher" puts 1 + 7 + 1 = 9 bytes before the password and they
    // line up, while a name of eight letters would hide it. Both are therefore searched for. The
    // NULs are built with a count because a "\0" literal would give an empty string.
    return {password, b64(password),
            b64(std::string(1, '\0') + user + std::string(1, '\0') + password)};
}

class SecureSenderTest : public ::testing::Test {
protected:
    // The extra authority is static state of the socket class and outlives a single test. It is
    // set once per suite built on this fixture and emptied afterwards, so suites that run later in
    // the same process do not trust it.
    static void SetUpTestSuite() { QSocket::SetExtraCaCertificates({Certs().ca}); }
    static void TearDownTestSuite() { QSocket::SetExtraCaCertificates({}); }
    static const TestCertificates& Certs() { return TestCertificates::Get(); }

    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so no test runs on empty
        // certificates.
        ASSERT_TRUE(Certs().ok) << "openssl could not make the test certificates";
        // One reply that never comes runs out well inside the 8 s that Send waits, so the sender
        // can still end the alert and leave its entry.
        sender.SetReplyTimeout(3s);
        sender.SetTranscript(&transcript);
    }
    // The settings are a global list, so whatever Send put there would otherwise be seen by the
    // next test.
    void TearDown() override { g_emailSettings.RemoveAll(); }

    // Gives a fresh set with the certificate the tests' authority signed. A test then changes just
    // the fields it is about, before it builds the server from them.
    SecureSmtpOptions Options() const {
        SecureSmtpOptions options;
        options.certificate = Certs().server;
        options.key = Certs().serverKey;
        return options;
    }
    // One alert through the server with the given security and login; true once it ended.
    bool Send(const std::string& server, SmtpSecurity security, const std::string& user = "watcher",
              const std::string& password = kPassword) {
        // Server, from, to and the switch, in that order. The list has to be filled before
        // FromSettings below, which takes the server and the addresses from it and not from an
        // argument.
        g_emailSettings = StringList{server, "alerts@example.org", "me@example.net", "email on"};
        SmtpSettings smtp;
        smtp.security = security;
        smtp.user = user;
        // The sender takes ownership of the source, and each call replaces the one before, so a
        // password does not carry over between two sends.
        sender.SetPasswordSource(std::make_unique<FixedPasswordSource>(password));
        const int index = doc.AddMatch("stock found at http://example.org/ in the following html "
                                       "text: STOCK");
        sender.OnSendAlert(AlertRequest::FromSettings(doc, index, smtp));
        // True says that the sender went idle within 8 s, not that the mail was delivered: a
        // refused alert gives true as well. Callers look at Errors() and the server's session for
        // the outcome. The wait also runs the event loop that the exchange depends on.
        return WaitUntil([this] { return !sender.IsBusy(); }, 8s);
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (int i = 0; i < doc.GetErrorCount(); ++i)
            errors.push_back(doc.GetError(i));
        return errors;
    }
    // No entry and no transcript line holds the password in any form.
    void ExpectNoSecretShown(const std::string& user, const std::string& password) {
        // The password must not be empty: find("") matches at position 0, so the first line looked
        // at would fail the check.
        for (const std::string& secret : Secrets(user, password)) {
            for (const std::string& error : Errors())
                EXPECT_EQ(error.find(secret), std::string::npos) << error;
            for (const std::string& line : transcript.all)
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    CWexDoc doc;
    MonitorSignals monitorSignals;
    Lines transcript;
    // Declared last, so it is destroyed first, while the document, the signals and the transcript
    // it was given still exist.
    SmtpAlertSender sender{doc, monitorSignals, {}};
};

using Words = std::vector<std::string>;

// One row of the table below: options changes the server, security is what the sender is told to
// use. The two may disagree on purpose, as where StartTls is asked of a server that does not offer
// it.
struct SecureCase {
    const char* name;
    std::function<void(SecureSmtpOptions&)> options;
    SmtpSecurity security;
    Words words;       // the commands the server got, in order
    std::string error; // empty: delivered
};

// googletest finds this by the argument's type and prints the case name on a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const SecureCase& c, std::ostream* os) {
    *os << c.name;
}

class SecureExchange : public SecureSenderTest, public ::testing::WithParamInterface<SecureCase> {};

TEST_P(SecureExchange, RunsAndNeverLeaksThePassword) {
    const SecureCase& c = GetParam();
    SecureSmtpOptions options = Options();
    c.options(options);
    SecureSmtpServer server(options);
    ASSERT_TRUE(Send(server.Address(), c.security));
    // Fatal, because the session is indexed next. Exactly one session also shows that a failed
    // security step or login is not tried again on a second connection.
    ASSERT_EQ(server.Sessions().size(), 1u);
    const SecureSmtpSession& session = server.Sessions()[0];
    EXPECT_EQ(server.Words(0), c.words);
    if (c.error.empty()) {
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        EXPECT_TRUE(session.dataDone);
        EXPECT_EQ(transcript.all.back(), "* Sent");
    } else {
        // The same text has to reach both places: the run's error list and, behind the "* " mark,
        // the last line of the transcript.
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        EXPECT_FALSE(session.dataDone);
        EXPECT_EQ(transcript.all.back(), "* " + c.error);
    }
    // Nothing but EHLO, STARTTLS and QUIT ever goes in the clear when a security was asked for.
    if (c.security != SmtpSecurity::None) {
        for (const SecureSmtpCommand& command : session.commands) {
            // EHLO carries a host name and is matched by its start; the other two stand alone and
            // must match whole. An AUTH or MAIL outside TLS therefore fails the next check.
            const bool clearIsFine = command.line.starts_with("EHLO") ||
                                     command.line == "STARTTLS" || command.line == "QUIT";
            EXPECT_TRUE(command.overTls || clearIsFine) << command.line;
        }
    }
    // In the clear only when the user chose no security and the server offers it.
    if (c.security != SmtpSecurity::None) {
        // Searches the raw bytes and not the parsed commands, so a password would be found
        // wherever in the clear part it stood.
        for (const std::string& secret : Secrets("watcher", kPassword))
            EXPECT_EQ(session.clearWire.find(secret), std::string::npos);
    }
    ExpectNoSecretShown("watcher", kPassword);
    // A wait of 0 ms just polls: the event has to be set by the time the sender is idle, after a
    // failure as well as after a delivery.
    EXPECT_TRUE(monitorSignals.AlertDoneEvent().Wait(0ms));
}

// EHLO comes twice because what a server says before TLS cannot be relied on, so its capabilities
// are asked for again once the connection is encrypted. AUTH follows the second one.
const Words kStartTlsLogin{"EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SecureExchange,
    ::testing::Values(
        SecureCase{"StartTlsAndPlainLogin", [](SecureSmtpOptions&) {}, SmtpSecurity::StartTls,
                   kStartTlsLogin, ""},
        SecureCase{"StartTlsAndLoginMethod",
                   [](SecureSmtpOptions& o) { o.authMethods = "LOGIN CRAM-MD5"; },
                   SmtpSecurity::StartTls,
                   {"EHLO", "STARTTLS", "EHLO", "AUTH", "", "", "MAIL", "RCPT", "DATA", "QUIT"},
                   ""},
        SecureCase{"TlsOnConnect",
                   [](SecureSmtpOptions& o) { o.tlsOnConnect = true; },
                   SmtpSecurity::Tls,
                   {"EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"},
                   ""},
        SecureCase{"NoneWithLoginInTheClearWhenOffered",
                   [](SecureSmtpOptions& o) {
                       o.offerStartTls = false;
                       o.authOnlyOverTls = false;
                   },
                   SmtpSecurity::None,
                   {"EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"},
                   ""},
        SecureCase{"NoneWithLoginNotOffered",
                   [](SecureSmtpOptions& o) { o.offerStartTls = false; },
                   SmtpSecurity::None,
                   {"EHLO", "QUIT"},
                   std::string(SmtpAlertSender::kLoginFailed) + " (the server offers no login)"},
        SecureCase{"NoKnownLoginMethod",
                   [](SecureSmtpOptions& o) { o.authMethods = "CRAM-MD5 XOAUTH2"; },
                   SmtpSecurity::StartTls,
                   {"EHLO", "STARTTLS", "EHLO", "QUIT"},
                   std::string(SmtpAlertSender::kLoginFailed) +
                       " (the server offers neither PLAIN nor LOGIN, only CRAM-MD5 XOAUTH2)"},
        SecureCase{"WrongPassword",
                   [](SecureSmtpOptions& o) { o.password = "other"; },
                   SmtpSecurity::StartTls,
                   {"EHLO", "STARTTLS", "EHLO", "AUTH", "QUIT"},
                   std::string(SmtpAlertSender::kLoginRefused) +
                       " (reply to AUTH PLAIN: 535 5.7.8 Authentication credentials invalid)"},
        SecureCase{"WrongPasswordWithLoginMethod",
                   [](SecureSmtpOptions& o) {
                       o.password = "other";
                       o.authMethods = "LOGIN";
                   },
                   SmtpSecurity::StartTls,
                   {"EHLO", "STARTTLS", "EHLO", "AUTH", "", "", "QUIT"},
                   std::string(SmtpAlertSender::kLoginRefused) +
                       " (reply to the password: 535 5.7.8 Authentication credentials invalid)"},
        SecureCase{"StartTlsNotOffered",
                   [](SecureSmtpOptions& o) { o.offerStartTls = false; },
                   SmtpSecurity::StartTls,
                   {"EHLO", "QUIT"},
                   std::string(SmtpAlertSender::kStartTlsNotOffered) +
                       " (reply to EHLO: 250-secure.test greets you SIZE 10240000 8BITMIME)"},
        SecureCase{
            "StartTlsRefused",
            [](SecureSmtpOptions& o) { o.startTlsReply = "454 4.7.0 TLS not available\r\n"; },
            SmtpSecurity::StartTls,
            {"EHLO", "STARTTLS", "QUIT"},
            std::string(SmtpAlertSender::kTryLaterNotRetried) +
                " (reply to STARTTLS: 454 4.7.0 TLS not available)"},
        SecureCase{"BytesInjectedAfterTheStartTlsReply",
                   [](SecureSmtpOptions& o) { o.injectAfterStartTls = "250 injected\r\n"; },
                   SmtpSecurity::StartTls,
                   {"EHLO", "STARTTLS"},
                   std::string(SmtpAlertSender::kTlsFailed) +
                       " (the server sent more after its reply to STARTTLS)"},
        SecureCase{"EhloOverTlsOffersStartTlsAgain",
                   [](SecureSmtpOptions& o) { o.ehloOverTlsOffersStartTls = true; },
                   SmtpSecurity::StartTls,
                   {"EHLO", "STARTTLS", "EHLO", "QUIT"},
                   std::string(SmtpAlertSender::kTlsFailed) +
                       " (the server's EHLO over TLS offers STARTTLS again)"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A certificate that this system does not trust, or one for another name, ends the alert with
// an entry that says why; nothing more is said to that server.
TEST_F(SecureSenderTest, UntrustedCertificatesAreRefused) {
    struct Case {
        const char* name;
        QSslCertificate certificate;
        QSslKey key;
        bool tlsOnConnect;
        std::string reason;
    };
    // The certificate for another name goes with the server's usual key and is faulted for its
    // host name alone, which separates the name check from the check of the issuer.
    const std::vector<Case> cases{
        {"self-signed, STARTTLS", Certs().selfSigned, Certs().selfSignedKey, false,
         "The certificate is self-signed, and untrusted"},
        {"self-signed, TLS on connect", Certs().selfSigned, Certs().selfSignedKey, true,
         "The certificate is self-signed, and untrusted"},
        {"another name", Certs().otherName, Certs().serverKey, false,
         "The host name did not match any of the valid hosts for this certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One document serves the whole loop, so the entry of the previous case has to go before
        // the list is compared as a whole.
        doc.ClearErrors();
        SecureSmtpOptions options = Options();
        options.certificate = c.certificate;
        options.key = c.key;
        options.tlsOnConnect = c.tlsOnConnect;
        SecureSmtpServer server(options);
        ASSERT_TRUE(
            Send(server.Address(), c.tlsOnConnect ? SmtpSecurity::Tls : SmtpSecurity::StartTls));
        EXPECT_EQ(Errors(),
                  std::vector<std::string>{std::string(SmtpAlertSender::kCertificateUntrusted) +
                                           " (127.0.0.1: " + c.reason + ")"});
        ASSERT_EQ(server.Sessions().size(), 1u);
        // With STARTTLS the list is not empty: EHLO and STARTTLS go out before the certificate is
        // seen. What must not appear is a command after the handshake, so the check is on overTls
        // and not on the number of commands.
        for (const SecureSmtpCommand& command : server.Sessions()[0].commands)
            EXPECT_FALSE(command.overTls) << command.line;
        EXPECT_TRUE(monitorSignals.AlertDoneEvent().Wait(0ms));
    }
}

// TLS on connect to a server that speaks in the clear: the handshake fails, nothing is sent.
TEST_F(SecureSenderTest, TlsOnConnectToAPlainServerFails) {
    ScriptedSmtpServer plain;
    ASSERT_TRUE(Send(plain.Address(), SmtpSecurity::Tls));
    ASSERT_EQ(Errors().size(), 1u);
    // rfind with position 0 tests the start of the text. The detail behind the bracket is left
    // open, as it describes how the handshake failed.
    EXPECT_EQ(Errors()[0].rfind(std::string(SmtpAlertSender::kTlsFailed) + " (", 0), 0u)
        << Errors()[0];
    ASSERT_EQ(plain.Sessions().size(), 1u);
    // Only the handshake's bytes went out: no command in the clear.
    EXPECT_EQ(plain.Sessions()[0].wire.find("EHLO"), std::string::npos);
    EXPECT_EQ(plain.Sessions()[0].wire.find("MAIL"), std::string::npos);
}

// The name in the server entry is the one the certificate must hold, and the default port
// follows the security when the entry names none.
TEST_F(SecureSenderTest, HostNameOfTheEntryIsVerified) {
    // The other tests reach this server through Address(), which stands for 127.0.0.1. Here the
    // same certificate has to hold for the second form of the address too.
    SecureSmtpServer server(Options());
    ASSERT_TRUE(Send(server.LocalhostAddress(), SmtpSecurity::StartTls));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    ASSERT_EQ(server.Sessions().size(), 1u);
    EXPECT_TRUE(server.Sessions()[0].dataDone);
}

// The test button's view of the exchange: every command as sent, the password as ***, every
// reply line, the TLS step and the verdict.
TEST_F(SecureSenderTest, TranscriptShowsTheExchange) {
    SecureSmtpServer server(Options());
    ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls));
    const std::vector<std::string>& t = transcript.all;
    // Looks for a whole line anywhere in the transcript, so the checks below do not fix the order;
    // the first and last lines are checked by position.
    const auto has = [&t](const std::string& line) {
        return std::find(t.begin(), t.end(), line) != t.end();
    };
    EXPECT_EQ(t.front(), "* Connecting to 127.0.0.1 port " + std::to_string(server.serverPort()) +
                             " (starttls)");
    EXPECT_TRUE(has("< 220 secure.test ESMTP ready"));
    EXPECT_TRUE(has("> EHLO example.org"));
    // In a reply of several lines the last has a space after the code and the others a hyphen.
    // Both are accepted, so the place of STARTTLS in the list does not matter.
    EXPECT_TRUE(has("< 250 STARTTLS") || has("< 250-STARTTLS"));
    EXPECT_TRUE(has("> STARTTLS"));
    EXPECT_TRUE(has("> AUTH PLAIN ***"));
    EXPECT_TRUE(has("< 235 2.7.0 Authentication successful"));
    EXPECT_TRUE(has("> MAIL FROM:<alerts@example.org>"));
    EXPECT_TRUE(has("> RCPT TO:<me@example.net>"));
    EXPECT_TRUE(has("> DATA"));
    EXPECT_TRUE(has("> QUIT"));
    // The prefix fits TLSv1.2 as well as TLSv1.3, so the test holds whichever of them the two
    // sides agree on.
    bool tlsNote = false;
    for (const std::string& line : t)
        tlsNote = tlsNote || line.starts_with("* TLS is on: TLSv1.");
    EXPECT_TRUE(tlsNote);
    EXPECT_EQ(t.back(), "* Sent");
    ExpectNoSecretShown("watcher", kPassword);
}

// A login with no password to be had ends before any connection, saying why.
TEST_F(SecureSenderTest, MissingPasswordIsAnEntry) {
    SecureSmtpServer server(Options());
    // The user name is set, so a login is wanted. An empty password is then an error and not a
    // reason to go on without a login.
    ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls, "watcher", ""));
    EXPECT_EQ(Errors(), std::vector<std::string>{std::string(SmtpAlertSender::kPasswordMissing) +
                                                 " (the password is empty)"});
    EXPECT_TRUE(server.Sessions().empty());
}

// The test button's run: its own sender, nothing in the run's error list, a verdict that says
// what failed and what to check.
TEST_F(SecureSenderTest, TestEmailGivesAVerdict) {
    SecureSmtpOptions options = Options();
    SecureSmtpServer server(options);
    SmtpSettings smtp;
    smtp.security = SmtpSecurity::StartTls;
    smtp.user = "watcher";
    for (const std::string& password : {kPassword, std::string("wrong")}) {
        TestEmail test;
        Lines lines;
        test.Start(server.Address(), "alerts@example.org", "me@example.net", smtp,
                   std::make_unique<FixedPasswordSource>(password), &lines);
        EXPECT_TRUE(test.IsRunning());
        ASSERT_TRUE(WaitUntil([&] { return !test.IsRunning(); }, 8s));
        if (password == kPassword) {
            EXPECT_TRUE(test.WasSent());
            EXPECT_EQ(test.Verdict(), "Sent");
        } else {
            EXPECT_FALSE(test.WasSent());
            EXPECT_TRUE(test.Verdict().starts_with(SmtpAlertSender::kLoginRefused));
            EXPECT_NE(test.Verdict().find("\nCheck the user name and the password"),
                      std::string::npos);
        }
        EXPECT_FALSE(lines.all.empty());
    }
    ASSERT_EQ(server.Sessions().size(), 2u);
    EXPECT_TRUE(server.Sessions()[0].dataDone);
    EXPECT_NE(server.Sessions()[0].data.find("\r\nSubject: Test email from Tarvolk\r\n"),
              std::string::npos)
        << server.Sessions()[0].data;
    EXPECT_TRUE(Errors().empty());
}

// A server that quotes the refused login in its reply, after padding that puts the secret
// across the place where an entry (300 bytes) or a transcript line (512 bytes) is cut, or that
// quotes only the start of it: no form of the password, nor a piece of one, is shown.
TEST_F(SecureSenderTest, ARefusalThatQuotesTheLoginShowsNoSecret) {
    struct Case {
        const char* methods;
        std::size_t padding;
        std::size_t quoted;
    };
    const std::size_t whole = std::string::npos;
    const std::vector<Case> cases{
        {"PLAIN", 0, whole},    {"PLAIN", 280, whole}, {"PLAIN", 300, whole}, {"PLAIN", 495, whole},
        {"PLAIN", 1000, whole}, {"PLAIN", 40, 20},     {"LOGIN", 0, whole},   {"LOGIN", 290, whole},
        {"LOGIN", 500, whole},  {"LOGIN", 40, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.methods) + " after " + std::to_string(c.padding));
        doc.ClearErrors();
        transcript.all.clear();
        sender.ForgetRefusedLogins();
        SecureSmtpOptions options = Options();
        options.authMethods = c.methods;
        options.password = "what the server expects";
        options.quotePadding = c.padding;
        options.quotedBytes = c.quoted;
        SecureSmtpServer server(options);
        ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls));
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_TRUE(Errors()[0].starts_with(SmtpAlertSender::kLoginRefused)) << Errors()[0];
        ExpectNoSecretShown("watcher", kPassword);
        // Nor six characters in a row of any form (the user name's own part of AUTH PLAIN's
        // argument aside).
        const std::string userPart =
            QByteArray::fromStdString(std::string(1, '\0') + "watcher").toBase64().toStdString();
        for (const std::string& form : Secrets("watcher", kPassword)) {
            for (std::size_t at = 0; at + 6 <= form.size(); ++at) {
                if (form.starts_with(userPart.substr(0, 10)) && at + 6 <= 10)
                    continue;
                const std::string piece = form.substr(at, 6);
                for (const std::string& error : Errors())
                    EXPECT_EQ(error.find(piece), std::string::npos) << error;
                for (const std::string& line : transcript.all)
                    EXPECT_EQ(line.find(piece), std::string::npos) << line;
            }
        }
    }
}

// A login the server refused is not tried again with the same password: the next alert ends at
// once, with no entry of its own and no connection, as a refused login. Another password, or a
// new run, tries again.
TEST_F(SecureSenderTest, ARefusedLoginIsTriedOnce) {
    SecureSmtpOptions options = Options();
    SecureSmtpServer server(options);
    std::vector<AlertOutcome> outcomes;
    QObject::connect(&sender, &SmtpAlertSender::alertEnded,
                     [&](quint64, const AlertOutcome& outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls, "watcher", "wrong"));
    ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls, "watcher", "wrong"));
    EXPECT_EQ(server.Sessions().size(), 1u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].starts_with(SmtpAlertSender::kLoginRefused)) << Errors()[0];
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].kind, AlertOutcome::Kind::LoginRefused);
    EXPECT_EQ(outcomes[0].replyCode, 535);
    EXPECT_EQ(outcomes[1].kind, AlertOutcome::Kind::LoginRefused);
    EXPECT_EQ(outcomes[1].entry, SmtpAlertSender::kLoginRefusedBefore);

    ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls, "watcher", kPassword));
    EXPECT_EQ(server.Sessions().size(), 2u);
    EXPECT_TRUE(server.Sessions()[1].dataDone);
    sender.ForgetRefusedLogins();
    ASSERT_TRUE(Send(server.Address(), SmtpSecurity::StartTls, "watcher", "wrong"));
    EXPECT_EQ(server.Sessions().size(), 3u);
    EXPECT_EQ(Errors().size(), 2u);
}

} // namespace

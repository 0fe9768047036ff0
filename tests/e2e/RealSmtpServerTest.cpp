// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli against a real SMTP server from Debian's packages (aiosmtpd, see
// starttls_smtp_server.py) that demands STARTTLS and a login: one message per new record, a
// wrong password and the test email, as a user would see them. The server's certificate comes
// from an authority the test makes; the program trusts it through TARVOLK_TEST_CA_FILE.
#include "tests/support/ChildProcess.h"
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// This login is given to the server at its start and to the program in each test, so the two sides
// agree.
const std::string kUser = "watcher@example.org";
// The space in it is kept because execl passes each argument as it is, without a shell. The tests
// also search the program's output for this text.
const std::string kPassword = "correct horse";

// The Python server as a child: ready once it printed READY; ends when its input closes.
class SmtpServerProcess {
public:
    SmtpServerProcess(const std::string& folder, int port)
        : m_child(TARVOLK_SYSTEM_PYTHON,
                  {TARVOLK_SMTP_SERVER_SCRIPT, folder, std::to_string(port), kUser, kPassword}) {}
    ~SmtpServerProcess() { m_child.EndInput(2s); }
    bool WaitReady(std::chrono::milliseconds longest) {
        return m_child.WaitForOut("READY", longest);
    }

private:
    ChildProcess m_child;
};

// Runs the program against one web server and one mail server that serve the whole suite, while
// lists, mail settings and password file are written anew for each test. The mail server stores
// messages as files in s_mailDir, and they stay there from test to test. Each test therefore notes
// the count first and judges what was added to it.
class RealSmtpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        s_web = new LocalServer;
        s_web->Http().Get("/news.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>\r\nPrices on the Stock Market fell\r\n<b>STOCK</b> up\r\n",
                            "text/html");
        });
        s_mailDir = new TempDataDir; // the server's folder, not a data directory
        ::unsetenv("TARVOLK_DATA_DIR");
        // A port that is free now, handed to the mail server and later written to each test's
        // email.dat.
        s_port = ClosedPort();
        s_server = new SmtpServerProcess(s_mailDir->Path().string(), s_port);
    }
    static void TearDownTestSuite() {
        // The server goes first, since it works in the folder that is removed next.
        delete s_server;
        delete s_mailDir;
        delete s_web;
    }

    void SetUp() override {
        // READY is printed once and is used up by the first wait, so the success is remembered for
        // the tests that follow. A failed wait is tried again.
        ASSERT_TRUE(s_ready || (s_ready = s_server->WaitReady(20s)))
            << "the aiosmtpd server did not start (is python3-aiosmtpd installed?)";
        data.Write("websites.dat", s_web->Url("/news.html") + "\r\n");
        data.Write("words.dat", "stock\r\nmarket\r\n");
        data.Write("email.dat", "127.0.0.1:" + std::to_string(s_port) +
                                    "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
        passwordFile = (data.Path() / "smtp-password").string();
        WritePassword(kPassword);
    }
    void WritePassword(const std::string& password) {
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before its mode is set to owner only. The line end is not part of the password.
        std::ofstream(passwordFile, std::ios::trunc) << password << "\n";
        ::chmod(passwordFile.c_str(), 0600);
    }
    // Adds a rate of 0 as well, so no test here waits between sites.
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data-dir", data.Path().string(), "--rate", "0"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // The server's folder also holds the certificate of the test's authority. A run started
    // without this entry does not trust the server, which the last test makes use of.
    static std::vector<std::string> Environment() {
        return {"TARVOLK_TEST_CA_FILE=" + (s_mailDir->Path() / "ca.crt").string()};
    }
    // Reads message-1.eml, message-2.eml and so on until a number is missing, so the result is in
    // order of arrival. Binary mode keeps the line ends as stored.
    static std::vector<std::string> Messages() {
        std::vector<std::string> messages;
        for (int i = 1;; ++i) {
            std::ifstream file(s_mailDir->Path() / ("message-" + std::to_string(i) + ".eml"),
                               std::ios::binary);
            if (!file)
                return messages;
            messages.emplace_back(std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>());
        }
    }

    static LocalServer* s_web;
    static TempDataDir* s_mailDir;
    static SmtpServerProcess* s_server;
    static int s_port;
    static bool s_ready;
    TempDataDir data;
    std::string passwordFile;
};

LocalServer* RealSmtpServerTest::s_web = nullptr;
TempDataDir* RealSmtpServerTest::s_mailDir = nullptr;
SmtpServerProcess* RealSmtpServerTest::s_server = nullptr;
int RealSmtpServerTest::s_port = 0;
bool RealSmtpServerTest::s_ready = false;

TEST_F(RealSmtpServerTest, DeliversOneMessagePerNewRecordOverStartTlsWithALogin) {
    // The settings from preferences.conf, the password from a file named by the environment.
    data.Write("preferences.conf", "smtp.security = starttls\nsmtp.user = " + kUser + "\n");
    const std::size_t before = Messages().size();
    std::vector<std::string> environment = Environment();
    environment.push_back("TARVOLK_SMTP_PASSWORD_FILE=" + passwordFile);
    CliProcess cli(Args({"--once"}), environment);
    EXPECT_EQ(cli.Wait(60s), 0) << cli.Err();
    EXPECT_EQ(cli.Err().find("error:"), std::string::npos) << cli.Err();
    const std::vector<std::string> messages = Messages();
    // A record is one line of output, so counting line ends counts records.
    const auto records =
        static_cast<std::size_t>(std::count(cli.Out().begin(), cli.Out().end(), '\n'));
    EXPECT_EQ(records, 2u) << cli.Out(); // one record per word and site in a run
    ASSERT_EQ(messages.size() - before, records) << cli.Err();
    std::string subjects;
    for (std::size_t i = before; i < messages.size(); ++i) {
        EXPECT_NE(messages[i].find("From: alerts@example.org"), std::string::npos);
        // The longer subject, for "market", is 35 characters with its header name, so 40 hold
        // either one. Joined in one string, they can be found whichever message came first.
        subjects += messages[i].substr(messages[i].find("Subject: "), 40);
    }
    EXPECT_NE(subjects.find("Subject: stock found - Email Alert"), std::string::npos);
    EXPECT_NE(subjects.find("Subject: market found - Email Alert"), std::string::npos);
    EXPECT_EQ(cli.Err().find(kPassword), std::string::npos);
    EXPECT_EQ(cli.Out().find(kPassword), std::string::npos);
}

// Five records, one login tried and one error line: a refused login is not tried again in the
// run (the alerts wait in the outbox for the next one).
TEST_F(RealSmtpServerTest, WrongPasswordIsAnErrorLineThatSaysSo) {
    WritePassword("not the password");
    data.Write("words.dat", "stock\r\nmarket\r\nprices\r\nfell\r\nup\r\n");
    const std::size_t before = Messages().size();
    CliProcess cli(Args({"--once", "--smtp-security", "starttls", "--smtp-user", kUser,
                         "--smtp-password-file", passwordFile}),
                   Environment());
    EXPECT_EQ(cli.Wait(60s), 0) << cli.Err();
    EXPECT_NE(cli.Err().find("error: The SMTP server did not accept the user name or password, "
                             "can't send email alert. (reply to AUTH PLAIN: 535"),
              std::string::npos)
        << cli.Err();
    EXPECT_EQ(std::count(cli.Out().begin(), cli.Out().end(), '\n'), 5) << cli.Out();
    std::size_t refusals = 0;
    for (std::size_t at = 0;
         (at = cli.Err().find("did not accept the user name", at)) != std::string::npos; ++at)
        ++refusals;
    EXPECT_EQ(refusals, 1u) << cli.Err();
    EXPECT_EQ(cli.Err().find("not the password"), std::string::npos);
    EXPECT_EQ(Messages().size(), before);
}

// The plain exchange to a server that takes mail only after STARTTLS: the entry says to choose
// STARTTLS or TLS, not that an address was refused.
TEST_F(RealSmtpServerTest, AServerThatDemandsStartTlsSaysSo) {
    const std::size_t before = Messages().size();
    CliProcess cli(Args({"--test-email", "--smtp-security", "none"}), Environment());
    EXPECT_EQ(cli.Wait(60s), 1) << cli.Err();
    EXPECT_NE(cli.Out().find("This SMTP server takes email only over a secure connection: choose "
                             "STARTTLS or TLS"),
              std::string::npos)
        << cli.Out();
    EXPECT_EQ(cli.Out().find("rejects the entered email"), std::string::npos) << cli.Out();
    EXPECT_EQ(Messages().size(), before);
}

TEST_F(RealSmtpServerTest, TestEmailShowsTheExchange) {
    const std::size_t before = Messages().size();
    CliProcess cli(Args({"--test-email", "--smtp-security", "starttls", "--smtp-user", kUser,
                         "--smtp-password-file", passwordFile}),
                   Environment());
    EXPECT_EQ(cli.Wait(60s), 0) << cli.Err();
    const std::string& out = cli.Out();
    EXPECT_NE(out.find("> EHLO example.org"), std::string::npos) << out;
    EXPECT_NE(out.find("> STARTTLS"), std::string::npos) << out;
    EXPECT_NE(out.find("* TLS is on: TLSv1."), std::string::npos) << out;
    EXPECT_NE(out.find("> AUTH PLAIN ***"), std::string::npos) << out;
    EXPECT_NE(out.find("< 235"), std::string::npos) << out;
    EXPECT_NE(out.find("* Sent"), std::string::npos) << out;
    EXPECT_EQ(out.find(kPassword), std::string::npos);
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_NE(Messages().back().find("\nSubject: Test email from Tarvolk\r\n"), std::string::npos)
        << Messages().back();

    // Without the test's authority the certificate is not trusted, and the verdict says so.
    CliProcess untrusted(Args({"--test-email", "--smtp-security", "starttls", "--smtp-user", kUser,
                               "--smtp-password-file", passwordFile}));
    EXPECT_EQ(untrusted.Wait(60s), 1) << untrusted.Err();
    EXPECT_NE(untrusted.Out().find("The SMTP server's certificate is not trusted"),
              std::string::npos)
        << untrusted.Out();
    EXPECT_EQ(Messages().size(), before + 1);
}

} // namespace

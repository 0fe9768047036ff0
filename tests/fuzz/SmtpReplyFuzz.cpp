// SPDX-License-Identifier: Apache-2.0
// Fuzzes the SMTP reply reading: a server on 127.0.0.1 sends the input as everything it has to
// say, then ends its side of the connection. The sender must run its exchange to the end and
// come back idle, with the outcome and the commands that a plain reading of the reply rule
// predicts: a reply is read up to its line whose code is not followed by "-", and once the
// server has nothing more every further reply is empty.
#include "core/MonitorSignals.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "mail/SmtpAlertSender.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/LoopbackListener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Serves one connection at a time: sends the script, half-closes, keeps what the client sends.
class ScriptServer {
public:
    ScriptServer() {
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptServer() {
        m_bStop = true;
        m_listener.Close();
        m_thread.join();
    }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    int Port() const { return m_listener.Port(); }

    void Expect(std::string script) {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
        m_received.clear();
        m_bDone = false;
    }
    // What the client sent, once it has closed the connection.
    bool Received(std::string& out) {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_bDone; }))
            return false;
        out = m_received;
        return true;
    }

private:
    void Serve() {
        while (!m_bStop) {
            const int fd = m_listener.Accept();
            if (fd < 0)
                continue;
            std::string script;
            {
                std::lock_guard lock(m_mutex);
                script = m_script;
            }
            for (std::size_t at = 0; at < script.size();) {
                const ssize_t n = ::send(fd, script.data() + at, script.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            std::string received;
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                received.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
            {
                std::lock_guard lock(m_mutex);
                m_received = std::move(received);
                m_bDone = true;
            }
            m_cv.notify_all();
        }
    }

    LoopbackListener m_listener{4};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_script;
    std::string m_received;
    bool m_bDone = false;
};

bool IsContinuation(const std::string& line) {
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) &&
           std::isdigit(static_cast<unsigned char>(line[2])) && line[3] == '-';
}

// The code of a reply's last line (the three digits it begins with), 0 for none.
int Code(const std::string& line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    return std::stoi(line.substr(0, 3));
}

struct Prediction {
    std::vector<std::string> commands; // how each command line begins, in order
    std::string outcome;               // the error entry, empty for none
};

Prediction Predict(const std::string& script) {
    std::vector<std::string> replies;
    std::string pending;
    std::vector<bool> namesStartTls;
    std::size_t start = 0;
    for (std::size_t lf; (lf = script.find('\n', start)) != std::string::npos; start = lf + 1) {
        const std::string line = script.substr(start, lf + 1 - start);
        pending += line;
        if (!IsContinuation(line)) {
            replies.push_back(line);
            std::string upper = pending;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // A 530 may name STARTTLS on any of its lines.
            namesStartTls.push_back(upper.find("STARTTLS") != std::string::npos);
            pending.clear();
        }
    }
    std::size_t next = 0;
    bool lastNamedStartTls = false;
    const auto reply = [&] {
        lastNamedStartTls = next < replies.size() && namesStartTls[next];
        return next < replies.size() ? replies[next++] : std::string();
    };
    Prediction p;
    const auto quit = [&](const char* outcome) {
        p.commands.push_back("QUIT\r\n");
        reply();
        p.outcome = outcome ? outcome : "";
        return p;
    };
    // The entry of a refusal: silence is no answer, a 4xx asks to try later, a 530 naming
    // STARTTLS asks for it, another 530 for a login; otherwise what the step refuses.
    const auto refusal = [&](const std::string& answer, const char* stepHeadline) {
        if (answer.empty())
            return SmtpAlertSender::kNoAnswer;
        if (Code(answer) / 100 == 4)
            return SmtpAlertSender::kTryLaterNotRetried;
        if (Code(answer) == 530)
            return lastNamedStartTls ? SmtpAlertSender::kStartTlsRequired
                                     : SmtpAlertSender::kLoginRequired;
        return stepHeadline;
    };
    const auto addressRefusal = [](const std::string& answer) {
        return Code(answer) / 100 == 5 ? SmtpAlertSender::kAddressRejected
                                       : SmtpAlertSender::kUnexpectedReply;
    };
    reply(); // the greeting
    p.commands.push_back("HELO example.org\r\n");
    if (const std::string r = reply(); !r.starts_with('2'))
        return quit(refusal(r, SmtpAlertSender::kGreetingRefused));
    p.commands.push_back("MAIL FROM: <watcher@example.org>\r\n");
    if (const std::string r = reply(); !r.starts_with("25"))
        return quit(refusal(r, addressRefusal(r)));
    p.commands.push_back("RCPT TO: <me@example.org>\r\n");
    if (const std::string r = reply(); !r.starts_with("25"))
        return quit(refusal(r, addressRefusal(r)));
    p.commands.push_back("DATA \r\n");
    if (const std::string r = reply(); !r.starts_with("354"))
        return quit(refusal(r, SmtpAlertSender::kDataRefused));
    p.commands.push_back("Subject: stock found - Email Alert\r\n");
    const std::string r = reply();
    return quit(r.starts_with('2') ? nullptr : refusal(r, SmtpAlertSender::kMessageRefused));
}

ScriptServer* g_server = nullptr; // the one in LLVMFuzzerInitialize

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // QCoreApplication keeps a reference to its argc: give it one that lives as long as it.
    // Both are made here, not at namespace scope, so they go before the Qt globals at exit.
    static int s_argc = 1;
    static char* s_argv[] = {(*argc > 0) ? (*argv)[0] : nullptr, nullptr};
    static QCoreApplication app(s_argc, s_argv);
    static ScriptServer server;
    g_server = &server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::string script(input.Rest());
    for (char& c : script)
        if (c == '\0')
            c = ' '; // a zero byte ends a received block; the socket's own fuzzer covers it
    g_server->Expect(script);

    g_emailSettings.RemoveAll();
    g_emailSettings.Add("127.0.0.1:" + std::to_string(g_server->Port()));
    g_emailSettings.Add("watcher@example.org");
    g_emailSettings.Add("me@example.org");
    CWexDoc doc;
    doc.AddMatch("stock found at http://example.org/ in the following html text: STOCK");
    MonitorSignals monitorSignals;
    {
        SmtpAlertSender sender(doc, monitorSignals, {});
        sender.SetReplyTimeout(std::chrono::seconds(3));
        QEventLoop loop;
        QObject::connect(&sender, &SmtpAlertSender::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::seconds(4), &loop, [&loop] { loop.exit(1); });
        sender.OnSendAlert(AlertRequest::FromSettings(doc, 0));
        FUZZ_CHECK(loop.exec() == 0); // the exchange ended on its own, before any time-out
        FUZZ_CHECK(!sender.IsBusy());
    }
    FUZZ_CHECK(monitorSignals.AlertDoneEvent().Wait(std::chrono::milliseconds(0)));

    const Prediction want = Predict(script);
    FUZZ_CHECK(doc.GetErrorCount() == (want.outcome.empty() ? 0 : 1));
    // The entry is the historic text, then what the server said at that step.
    if (!want.outcome.empty())
        FUZZ_CHECK(doc.GetError(0).starts_with(want.outcome + " ("));

    // The server has said all it has to say and closed its side, so the commands that still
    // reached it are a leading part of the predicted ones, in order, and nothing else.
    std::string sent;
    FUZZ_CHECK(g_server->Received(sent));
    std::size_t at = 0;
    bool gone = false;
    for (const std::string& command : want.commands) {
        const std::size_t found = sent.find(command, at);
        FUZZ_CHECK(!gone || found == std::string::npos);
        gone = found == std::string::npos;
        if (!gone)
            at = found + command.size();
    }
    for (const char* command : {"HELO", "MAIL FROM", "RCPT TO", "DATA \r\n", "Subject:"}) {
        const bool predicted =
            std::any_of(want.commands.begin(), want.commands.end(),
                        [&](const std::string& c) { return c.starts_with(command); });
        FUZZ_CHECK(predicted || sent.find(command) == std::string::npos);
    }
    return 0;
}

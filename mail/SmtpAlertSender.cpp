// SPDX-License-Identifier: Apache-2.0
#include "SmtpAlertSender.h"

#include "EmailAddress.h"
#include "Messages.h"
#include "MonitorSignals.h"
#include "SmtpMessage.h"
#include "WexDoc.h"

#include <QHostInfo>
#include <QThread>

#include <cctype>
#include <cmath>

namespace {

bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

// A reply as an error entry shows it: the lines joined, the repeated code of continuation lines
// left out, only printable ASCII (anything else becomes "?"), cut at `limit` bytes.
std::string ReplyText(const std::vector<std::string>& lines, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(lines[i]);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (i > 0) {
            if (line.size() >= 4 && line.substr(0, 3) == std::string_view(lines[0]).substr(0, 3))
                line.remove_prefix(4);
            text += ' ';
        }
        text += line;
    }
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F)
            c = '?';
    }
    if (text.size() > limit) {
        text.resize(limit);
        text += "...";
    }
    return text;
}

std::string WithDetail(const char* text, const std::string& detail) {
    return std::string(text) + " (" + detail + ")";
}

} // namespace

SmtpAlertSender::SmtpAlertSender(CWexDoc& doc, MonitorSignals& monitorSignals,
                                 std::function<void()> errorsChanged, QObject* parent)
    : QObject(parent), m_doc(doc), m_signals(monitorSignals),
      m_errorsChanged(std::move(errorsChanged)), m_replyTimer(this) {
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &SmtpAlertSender::OnReplyTimeout);
}

SmtpAlertSender::~SmtpAlertSender() {
    if (m_nLookupId >= 0)
        QHostInfo::abortHostLookup(m_nLookupId);
    if (m_pSmtpSocket)
        m_pSmtpSocket->SetOwner(nullptr, 0);
}

void SmtpAlertSender::OnSendAlert(AlertRequest request) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_bShutdown) {
        Record(WithDetail(kDroppedAtExit, SmtpMessage::SubjectText(request.record, request.word)));
        m_signals.AlertDoneEvent().Set();
        return;
    }
    if (m_step != Step::Idle || !m_queue.empty()) {
        // Never disturb the exchange in progress: this alert runs after it.
        if (m_queue.size() >= kMaxQueuedAlerts) {
            Record(kTooManyAlerts);
            m_signals.AlertDoneEvent().Set();
            return;
        }
        m_queue.push_back(std::move(request));
        return;
    }
    StartAlert(std::move(request));
}

bool SmtpAlertSender::IsBusy() const {
    return m_step != Step::Idle || !m_queue.empty();
}

void SmtpAlertSender::Shutdown() {
    if (m_bShutdown)
        return;
    m_bShutdown = true;
    // Say which alerts did not go out, the one under way first.
    std::deque<AlertRequest> dropped = std::move(m_queue);
    m_queue.clear();
    if (m_step != Step::Idle)
        dropped.push_front(m_request);
    for (const AlertRequest& request : dropped)
        Record(WithDetail(kDroppedAtExit, SmtpMessage::SubjectText(request.record, request.word)));
    if (m_step != Step::Idle) {
        m_replyTimer.stop();
        if (m_nLookupId >= 0) {
            QHostInfo::abortHostLookup(m_nLookupId);
            m_nLookupId = -1;
        }
        RetireSocket();
        m_step = Step::Idle;
    }
    m_signals.AlertDoneEvent().Set();
}

SmtpAlertSender::ServerAddress SmtpAlertSender::ParseServer(const std::string& entry) {
    ServerAddress server;
    if (entry.empty())
        return server;
    if (entry.front() == '[') {
        const std::size_t close = entry.find(']');
        if (close == std::string::npos)
            return server;
        server.host = entry.substr(1, close - 1);
        const std::string rest = entry.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), server.port)))
            return server;
    } else {
        const std::size_t colon = entry.find(':');
        // Two or more colons: a bare IPv6 literal, on the standard port.
        if (colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos) {
            server.host = entry.substr(0, colon);
            if (!ParsePort(entry.substr(colon + 1), server.port))
                return server;
        } else {
            server.host = entry;
        }
    }
    server.valid = !server.host.empty();
    return server;
}

bool SmtpAlertSender::IsLastReplyLine(const std::string& line) {
    auto digit = [&line](std::size_t i) {
        return std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    };
    return !(line.size() >= 4 && digit(0) && digit(1) && digit(2) && line[3] == '-');
}

void SmtpAlertSender::StartAlert(AlertRequest request) {
    m_request = std::move(request);
    m_signals.SetAlertMatchIndex(m_request.recordIndex);
    m_strOutcome.clear();
    m_strSilence.clear();
    m_replyLines.clear();
    m_bTimedOut = false;
    m_bOverlong = false;
    m_bConnectionGone = false;
    m_addresses.clear();
    m_nNextAddress = 0;
    m_step = Step::Resolving;

    if (!m_request.settingsComplete) {
        FinishAlert(kSettingsMissing);
        return;
    }
    // Addresses go into commands and header lines as they are, so they must not be able to
    // change what a line says.
    std::string problem;
    if (const std::string fromProblem = EmailAddress::Problem(m_request.from); !fromProblem.empty())
        problem = "the FROM address " + fromProblem;
    if (const std::string toProblem = EmailAddress::Problem(m_request.to); !toProblem.empty())
        problem += (problem.empty() ? "the TO address " : ", the TO address ") + toProblem;
    if (!problem.empty()) {
        FinishAlert(WithDetail(kAddressUnusable, problem));
        return;
    }
    m_strFrom = m_request.from;
    m_strTo = m_request.to;
    const std::size_t at = m_strFrom.find('@');
    if (at == std::string::npos) {
        m_strFromUser.clear();
        m_strFromDomain = m_strFrom;
    } else {
        m_strFromUser = m_strFrom.substr(0, at);
        m_strFromDomain = m_strFrom.substr(at + 1);
    }

    const ServerAddress server = ParseServer(m_request.server);
    if (m_request.server.empty()) {
        FinishAlert(WithDetail(kHostUnreachable, "no SMTP server is set up"));
        return;
    }
    if (!server.valid) {
        FinishAlert(
            WithDetail(kHostUnreachable, "the SMTP server entry is not a host name or host:port"));
        return;
    }
    m_strHost = server.host;
    if (QSocket::IsReservedInvalidName(server.host)) {
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_strHost + " was not found"));
        return;
    }
    m_nPort = server.port;
    const QString host = QString::fromStdString(server.host);
    QHostAddress literal;
    if (literal.setAddress(host)) {
        m_addresses.append(literal);
        ConnectNext();
        return;
    }
    // The look-up runs in the background so the user interface goes on meanwhile.
    StartTimer();
    m_nLookupId = QHostInfo::lookupHost(host, this, &SmtpAlertSender::OnHostLookedUp);
}

void SmtpAlertSender::OnHostLookedUp(const QHostInfo& info) {
    if (m_step != Step::Resolving || info.lookupId() != m_nLookupId)
        return;
    m_nLookupId = -1;
    m_replyTimer.stop();
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_strHost + " was not found"));
        return;
    }
    m_addresses = info.addresses();
    m_nNextAddress = 0;
    ConnectNext();
}

void SmtpAlertSender::ConnectNext() {
    // A name can stand for several addresses (IPv6 and IPv4): try each in turn.
    while (m_nNextAddress < m_addresses.size()) {
        const QHostAddress address = m_addresses.at(m_nNextAddress++);
        RetireSocket();
        m_pSmtpSocket = std::make_unique<QSocket>();
        m_pSmtpSocket->SetReadTimeout(m_replyTimeout);
        m_pSmtpSocket->SetOwner(this, WM_SMTP_SOCKET);
        m_step = Step::Connecting;
        m_bTimedOut = false;
        StartTimer();
        m_bInConnectCall = true;
        m_bFailedInConnectCall = false;
        const bool bStarted = m_pSmtpSocket->Connect(address.toString().toStdString(), m_nPort);
        m_bInConnectCall = false;
        if (bStarted && !m_bFailedInConnectCall)
            return; // the outcome arrives as a notification
    }
    FinishAlert(WithDetail(kHostUnreachable, "could not connect to " + m_strHost + " port " +
                                                 std::to_string(m_nPort)));
}

void SmtpAlertSender::OnConnectFailed() {
    m_replyTimer.stop();
    if (m_nNextAddress < m_addresses.size()) {
        ConnectNext();
        return;
    }
    // A refused or timed-out connection is as unreachable to the user as an unknown host: say so,
    // or alerts would silently stop going out.
    const std::string where = m_strHost + " port " + std::to_string(m_nPort);
    FinishAlert(WithDetail(
        kHostUnreachable, m_bTimedOut ? "no connection to " + where + " within " + DescribeTimeout()
                                      : "the connection to " + where + " was refused"));
}

void SmtpAlertSender::OnSocketNotify(int nCode, const char* pData) {
    OnSmtpSocket(nCode, pData);
}

void SmtpAlertSender::OnSmtpSocket(int nCode, const char* pData) {
    if (!m_pSmtpSocket)
        return;
    if (nCode >= 0) {
        if (IsReplyStep()) {
            m_pSmtpSocket->AddReceivedData(pData, nCode);
            PumpReplies();
            DropOverlongReply();
        }
        return;
    }
    if (nCode != QSocket::QSN_STATUS)
        return;
    const int status = m_pSmtpSocket->GetStatus();
    if (m_step == Step::Connecting) {
        if (status == QSocket::CONNECTED) {
            m_step = Step::Greeting;
            StartTimer();
        } else if (m_bInConnectCall) {
            m_bFailedInConnectCall = true; // ConnectNext goes on once Connect returns
        } else {
            OnConnectFailed();
        }
        return;
    }
    if (IsReplyStep() && status != QSocket::CONNECTED) {
        m_bConnectionGone = true;
        PumpReplies();
    }
}

void SmtpAlertSender::PumpReplies() {
    if (m_bPumping)
        return; // the loop below sees whatever changed
    m_bPumping = true;
    std::string line;
    while (IsReplyStep() && m_pSmtpSocket) {
        if (m_pSmtpSocket->TakeLine(line)) {
            const bool bLast = IsLastReplyLine(line);
            if (m_replyLines.size() < kKeptReplyLines) {
                if (line.size() > kKeptReplyLineBytes)
                    line.resize(kKeptReplyLineBytes);
                m_replyLines.push_back(std::move(line));
            }
            if (bLast) {
                const std::vector<std::string> reply = std::move(m_replyLines);
                m_replyLines.clear();
                OnReply(reply);
            }
            continue;
        }
        if (!m_bConnectionGone)
            break;
        m_replyLines.clear();
        OnReply({}); // no connection: every further reply is empty
    }
    m_bPumping = false;
}

void SmtpAlertSender::DropOverlongReply() {
    if (!m_pSmtpSocket || !IsReplyStep() ||
        m_pSmtpSocket->PartialLine().size() <= kMaxReplyLineBytes)
        return;
    m_pSmtpSocket->CloseSocket(); // no notification follows; the socket stays until retired
    m_bConnectionGone = true;
    m_bOverlong = true;
    PumpReplies();
}

void SmtpAlertSender::OnReply(const std::vector<std::string>& lines) {
    m_replyTimer.stop();
    static const std::string kNoReply;
    const std::string& reply = lines.empty() ? kNoReply : lines.back();
    if (lines.empty() && m_strSilence.empty())
        m_strSilence = DescribeReply(lines);
    switch (m_step) {
    case Step::Greeting:
        SendCommand("HELO " + m_strFromDomain + "\r\n", Step::Helo);
        break;
    case Step::Helo:
        if (reply.starts_with('2'))
            SendCommand("MAIL FROM: <" + m_strFromUser + "@" + m_strFromDomain + ">\r\n",
                        Step::MailFrom);
        else
            Quit(kAddressRejected, lines);
        break;
    case Step::MailFrom:
        if (reply.starts_with("25"))
            SendCommand("RCPT TO: <" + m_strTo + ">\r\n", Step::RcptTo);
        else
            Quit(kAddressRejected, lines);
        break;
    case Step::RcptTo:
        if (reply.starts_with("25"))
            SendCommand("DATA \r\n", Step::Data);
        else
            Quit(kAddressRejected, lines);
        break;
    case Step::Data:
        if (reply.starts_with("354")) {
            SmtpMessage::Fields fields;
            fields.from = m_strFrom;
            fields.to = m_strTo;
            fields.record = m_request.record;
            fields.word = m_request.word;
            fields.date = SmtpMessage::CurrentDate();
            fields.messageId = SmtpMessage::NewMessageId(m_strFromDomain);
            SendCommand(SmtpMessage::DataBlock(fields), Step::Message);
        } else {
            Quit(kDataRefused, lines);
        }
        break;
    case Step::Message:
        Quit(reply.starts_with('2') ? nullptr : kMessageRefused, lines);
        break;
    case Step::Quit:
        FinishAlert(m_strOutcome);
        break;
    default:
        break;
    }
}

void SmtpAlertSender::SendCommand(const std::string& command, Step next) {
    m_step = next;
    m_bTimedOut = false;
    StartTimer();
    m_pSmtpSocket->SendLine(command); // may notify (and so pump) before it returns
}

void SmtpAlertSender::Quit(const char* outcome, const std::vector<std::string>& reply) {
    if (outcome != nullptr) {
        // When the server went silent earlier, that is what the user needs to know.
        const std::string detail =
            reply.empty() && !m_strSilence.empty() ? m_strSilence : DescribeReply(reply);
        m_strOutcome = WithDetail(outcome, detail);
    }
    SendCommand("QUIT\r\n", Step::Quit);
}

void SmtpAlertSender::StartTimer() {
    const auto scaled = std::chrono::milliseconds(
        std::llround(static_cast<double>(m_replyTimeout.count()) * m_timeScale));
    m_replyTimer.start(scaled);
}

std::string SmtpAlertSender::DescribeTimeout() const {
    const long long ms = m_replyTimeout.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    return std::to_string(ms) + " ms";
}

const char* SmtpAlertSender::StepName(Step step) {
    switch (step) {
    case Step::Greeting:
        return "the greeting";
    case Step::Helo:
        return "HELO";
    case Step::MailFrom:
        return "MAIL FROM";
    case Step::RcptTo:
        return "RCPT TO";
    case Step::Data:
        return "DATA";
    case Step::Message:
        return "the end of the message";
    case Step::Quit:
        return "QUIT";
    default:
        return "the connection";
    }
}

std::string SmtpAlertSender::DescribeReply(const std::vector<std::string>& lines) const {
    if (!lines.empty()) {
        const std::string text = ReplyText(lines, kShownReplyBytes);
        if (m_step == Step::Greeting)
            return "greeting: " + text;
        return std::string("reply to ") + StepName(m_step) + ": " + text;
    }
    if (m_bOverlong) {
        return std::string("a line of ") + StepName(m_step) +
               (m_step == Step::Greeting ? "" : "'s reply") + " passed " +
               std::to_string(kMaxReplyLineBytes) + " bytes";
    }
    if (m_bTimedOut) {
        if (m_step == Step::Greeting)
            return "no greeting within " + DescribeTimeout();
        return std::string("no reply to ") + StepName(m_step) + " within " + DescribeTimeout();
    }
    if (m_step == Step::Greeting)
        return "the server closed the connection before its greeting";
    return std::string("the server closed the connection before its reply to ") + StepName(m_step);
}

void SmtpAlertSender::OnReplyTimeout() {
    m_bTimedOut = true;
    if (m_step == Step::Resolving) {
        if (m_nLookupId >= 0)
            QHostInfo::abortHostLookup(m_nLookupId);
        m_nLookupId = -1;
        FinishAlert(
            WithDetail(kHostUnreachable,
                       "the name " + m_strHost + " was not looked up within " + DescribeTimeout()));
    } else if (m_step == Step::Connecting) {
        OnConnectFailed();
    } else if (IsReplyStep()) {
        // A reply that does not come in time counts as an empty one.
        m_replyLines.clear();
        m_bPumping = true;
        OnReply({});
        m_bPumping = false;
        PumpReplies();
    }
}

void SmtpAlertSender::FinishAlert(const std::string& outcome) {
    m_replyTimer.stop();
    RetireSocket();
    m_step = Step::Idle;
    if (!outcome.empty())
        Record(outcome);
    // Sent or failed, the alert has ended: a waiting worker goes on at once.
    m_signals.AlertDoneEvent().Set();
    if (!m_bRunNextPending) {
        m_bRunNextPending = true;
        QMetaObject::invokeMethod(this, &SmtpAlertSender::RunNext, Qt::QueuedConnection);
    }
}

void SmtpAlertSender::RetireSocket() {
    if (!m_pSmtpSocket)
        return;
    m_pSmtpSocket->SetOwner(nullptr, 0);
    m_pSmtpSocket->CloseSocket();
    m_retiredSockets.push_back(std::move(m_pSmtpSocket));
}

void SmtpAlertSender::RunNext() {
    m_bRunNextPending = false;
    m_retiredSockets.clear();
    if (m_step != Step::Idle)
        return;
    if (!m_queue.empty()) {
        AlertRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        StartAlert(std::move(request));
    }
    if (!IsBusy() && !m_bRunNextPending)
        Q_EMIT finished();
}

void SmtpAlertSender::Record(const std::string& text) {
    m_doc.RecordError(text);
    if (m_errorsChanged)
        m_errorsChanged();
}

bool SmtpAlertSender::IsReplyStep() const {
    switch (m_step) {
    case Step::Greeting:
    case Step::Helo:
    case Step::MailFrom:
    case Step::RcptTo:
    case Step::Data:
    case Step::Message:
    case Step::Quit:
        return true;
    default:
        return false;
    }
}

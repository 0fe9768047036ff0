// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpAlertSender.h"

#include "core/AsciiCase.h"
#include "core/Messages.h"
#include "core/MonitorSignals.h"
#include "core/WexDoc.h"
#include "mail/EmailAddress.h"
#include "mail/SmtpMessage.h"
#include "mail/SmtpTranscript.h"

#include <QByteArray>
#include <QPointer>

#include <QHostInfo>
#include <QThread>

#include <algorithm>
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

// The code of a reply's last line, 0 when it does not begin with three digits.
int ReplyCode(const std::vector<std::string>& lines) {
    if (lines.empty())
        return 0;
    const std::string& line = lines.back();
    if (line.size() < 3)
        return 0;
    int code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::isdigit(static_cast<unsigned char>(line[i])) == 0)
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// A 530 that asks for STARTTLS (rather than for a login).
bool MentionsStartTls(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (AsciiCase::ToUpper(line).find("STARTTLS") != std::string::npos)
            return true;
    }
    return false;
}

std::string WithDetail(const char* text, const std::string& detail) {
    return std::string(text) + " (" + detail + ")";
}

std::string Base64(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The extension keywords of an EHLO reply (its lines after the first), in capitals, each with
// its parameters: "AUTH PLAIN LOGIN", "STARTTLS". The old form "AUTH=PLAIN" counts as AUTH.
std::vector<std::string> Extensions(const std::vector<std::string>& lines) {
    std::vector<std::string> extensions;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line(lines[i]);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.size() <= 4)
            continue;
        std::string extension = AsciiUpper(line.substr(4));
        if (extension.starts_with("AUTH="))
            extension[4] = ' ';
        extensions.push_back(std::move(extension));
    }
    return extensions;
}

bool Offers(const std::vector<std::string>& extensions, std::string_view keyword) {
    for (const std::string& extension : extensions) {
        if (extension == keyword ||
            (extension.starts_with(keyword) && extension.size() > keyword.size() &&
             extension[keyword.size()] == ' '))
            return true;
    }
    return false;
}

// The login methods that the AUTH lines name, e.g. {"PLAIN", "LOGIN", "CRAM-MD5"}.
std::vector<std::string> AuthMethods(const std::vector<std::string>& extensions) {
    std::vector<std::string> methods;
    for (const std::string& extension : extensions) {
        if (!extension.starts_with("AUTH "))
            continue;
        std::size_t start = 5;
        while (start < extension.size()) {
            const std::size_t end = std::min(extension.find(' ', start), extension.size());
            if (end > start)
                methods.push_back(extension.substr(start, end - start));
            start = end + 1;
        }
    }
    return methods;
}

bool Has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A line as the transcript shows it: without its line end, control characters as "?".
std::string Shown(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::string text(line);
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return text;
}

// Overwrites a secret before its memory is let go.
void Wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = '\0';
    secret.clear();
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
    Wipe(m_password);
    if (m_nLookupId >= 0)
        QHostInfo::abortHostLookup(m_nLookupId);
    if (m_pSmtpSocket)
        m_pSmtpSocket->SetOwner(nullptr, 0);
}

void SmtpAlertSender::OnSendAlert(AlertRequest request) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_bShutdown) {
        Drop(request, DroppedAtExitEntry(request.record, request.word));
        m_signals.AlertDoneEvent().Set();
        return;
    }
    if (m_step != Step::Idle || !m_queue.empty()) {
        // Never disturb the exchange in progress: this alert runs after it.
        if (m_queue.size() >= kMaxQueuedAlerts) {
            Drop(request, kTooManyAlerts);
            m_signals.AlertDoneEvent().Set();
            return;
        }
        m_queue.push_back(std::move(request));
        return;
    }
    StartAlert(std::move(request));
}

std::string SmtpAlertSender::DroppedAtExitEntry(const std::string& record,
                                                const std::string& word) {
    return WithDetail(kDroppedAtExit, SmtpMessage::SubjectText(record, word));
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
        Drop(request, DroppedAtExitEntry(request.record, request.word));
    if (m_step != Step::Idle) {
        m_replyTimer.stop();
        if (m_nLookupId >= 0) {
            QHostInfo::abortHostLookup(m_nLookupId);
            m_nLookupId = -1;
        }
        RetireSocket();
        m_step = Step::Idle;
        Wipe(m_password);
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
        server.portGiven = !rest.empty();
    } else {
        const std::size_t colon = entry.find(':');
        // Two or more colons: a bare IPv6 literal, on the standard port.
        if (colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos) {
            server.host = entry.substr(0, colon);
            if (!ParsePort(entry.substr(colon + 1), server.port))
                return server;
            server.portGiven = true;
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
    m_outcomeKind = AlertOutcome::Kind::Delivered;
    m_outcomeCode = 0;
    m_strSilence.clear();
    m_replyLines.clear();
    m_bTimedOut = false;
    m_bOverlong = false;
    m_bConnectionGone = false;
    m_addresses.clear();
    m_nNextAddress = 0;
    m_step = Step::Resolving;
    ++m_nAlertSerial;
    m_bExtended = m_request.smtp.IsExtended();

    if (!m_request.settingsComplete) {
        FinishAlert(kSettingsMissing, AlertOutcome::Kind::PermanentFailure);
        return;
    }
    if (!m_request.smtp.problem.empty()) {
        FinishAlert(WithDetail(kSmtpSettingsUnusable, m_request.smtp.problem),
                    AlertOutcome::Kind::PermanentFailure);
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
        FinishAlert(WithDetail(kAddressUnusable, problem), AlertOutcome::Kind::PermanentFailure);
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
        FinishAlert(WithDetail(kHostUnreachable, "no SMTP server is set up"),
                    AlertOutcome::Kind::PermanentFailure);
        return;
    }
    if (!server.valid) {
        FinishAlert(
            WithDetail(kHostUnreachable, "the SMTP server entry is not a host name or host:port"),
            AlertOutcome::Kind::PermanentFailure);
        return;
    }
    m_strHost = server.host;
    if (QSocket::IsReservedInvalidName(server.host)) {
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_strHost + " was not found"),
                    AlertOutcome::Kind::TemporaryFailure);
        return;
    }
    m_nPort = server.portGiven ? server.port : m_request.smtp.PortWithoutEntry();

    if (!m_request.smtp.user.empty()) {
        if (!m_passwordSource) {
            FinishAlert(WithDetail(kPasswordMissing, "no password source is set up"),
                        AlertOutcome::Kind::PermanentFailure);
            return;
        }
        // The password is asked for at each alert, so a changed one needs no restart; the
        // secret store may answer later.
        m_step = Step::FetchingPassword;
        StartTimer();
        const unsigned serial = m_nAlertSerial;
        QPointer<SmtpAlertSender> self(this);
        m_passwordSource->Fetch(
            m_request.smtp.user, m_request.server,
            [self, serial](std::optional<std::string> password, std::string why) {
                if (self && self->m_nAlertSerial == serial &&
                    self->m_step == Step::FetchingPassword)
                    self->OnPasswordFetched(std::move(password), why);
                else if (password)
                    Wipe(*password);
            });
        return;
    }
    Resolve();
}

void SmtpAlertSender::OnPasswordFetched(std::optional<std::string> password,
                                        const std::string& problem) {
    m_replyTimer.stop();
    if (!password || password->empty()) {
        FinishAlert(
            WithDetail(kPasswordMissing, problem.empty() ? "the password is empty" : problem),
            AlertOutcome::Kind::PermanentFailure);
        return;
    }
    m_password = std::move(*password);
    Wipe(*password);
    // A server that repeats what it was sent must not get the password into an entry.
    m_secrets = {
        m_password, Base64(m_password),
        Base64(std::string(1, '\0') + m_request.smtp.user + std::string(1, '\0') + m_password)};
    Resolve();
}

void SmtpAlertSender::Resolve() {
    m_step = Step::Resolving;
    Note("Connecting to " + m_strHost + " port " + std::to_string(m_nPort) + " (" +
         SmtpSettings::SecurityName(m_request.smtp.security) + ")");
    const QString host = QString::fromStdString(m_strHost);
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
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_strHost + " was not found"),
                    AlertOutcome::Kind::TemporaryFailure);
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
                                                 std::to_string(m_nPort)),
                AlertOutcome::Kind::TemporaryFailure);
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
    FinishAlert(WithDetail(kHostUnreachable,
                           m_bTimedOut
                               ? "no connection to " + where + " within " + DescribeTimeout()
                               : "the connection to " + where + " was refused"),
                AlertOutcome::Kind::TemporaryFailure);
}

void SmtpAlertSender::OnSocketNotify(int nCode, const char* pData) {
    OnSmtpSocket(nCode, pData);
}

void SmtpAlertSender::OnSmtpSocket(int nCode, const char* pData) {
    if (!m_pSmtpSocket)
        return;
    if (nCode >= 0) {
        // Bytes that come with the handshake of TLS on connect wait for the greeting step.
        if (IsReplyStep() || m_step == Step::TlsOnConnect) {
            m_pSmtpSocket->AddReceivedData(pData, nCode);
            PumpReplies();
            DropOverlongReply();
        }
        return;
    }
    if (nCode == QSocket::QSN_TLS) {
        if (m_step == Step::TlsOnConnect || m_step == Step::TlsHandshake)
            OnTlsUp();
        return;
    }
    if (nCode != QSocket::QSN_STATUS)
        return;
    const int status = m_pSmtpSocket->GetStatus();
    if (m_step == Step::TlsOnConnect || m_step == Step::TlsHandshake) {
        if (status != QSocket::CONNECTED)
            OnTlsFailed();
        return;
    }
    if (m_step == Step::Connecting) {
        if (status == QSocket::CONNECTED) {
            Note("Connected");
            if (m_request.smtp.security == SmtpSecurity::Tls) {
                m_step = Step::TlsOnConnect;
                StartTimer();
                m_pSmtpSocket->StartTls(m_strHost);
                return;
            }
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
            if (m_transcript)
                m_transcript->OnSmtpReceived(Scrub(Shown(line.substr(0, kKeptReplyLineBytes))));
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
        if (m_bExtended)
            SendCommand("EHLO " + m_strFromDomain + "\r\n", Step::Ehlo);
        else
            SendCommand("HELO " + m_strFromDomain + "\r\n", Step::Helo);
        break;
    case Step::Ehlo:
        if (!reply.starts_with('2')) {
            Refuse(lines);
        } else if (m_request.smtp.security == SmtpSecurity::StartTls) {
            // Never go on in the clear when a secure channel was asked for.
            if (Offers(Extensions(lines), "STARTTLS"))
                SendCommand("STARTTLS\r\n", Step::StartTls);
            else
                QuitWithDetail(kStartTlsNotOffered, DescribeReply(lines),
                               AlertOutcome::Kind::PermanentFailure);
        } else {
            AfterEhlo(lines);
        }
        break;
    case Step::StartTls:
        if (!reply.starts_with("220")) {
            Refuse(lines);
        } else if (m_pSmtpSocket->HasUnreadInput()) {
            // Bytes after the reply came in the clear and would be read as if from inside the
            // secure channel: someone is injecting them.
            FinishAlert(WithDetail(kTlsFailed, "the server sent more after its reply to STARTTLS"),
                        AlertOutcome::Kind::PermanentFailure);
        } else {
            m_step = Step::TlsHandshake;
            StartTimer();
            m_pSmtpSocket->StartTls(m_strHost);
        }
        break;
    case Step::EhloOverTls:
        if (!reply.starts_with('2'))
            Refuse(lines);
        else if (Offers(Extensions(lines), "STARTTLS"))
            // The server still offers to start TLS, so it does not see the channel that we
            // negotiated: a party in between answered the handshake.
            QuitWithDetail(kTlsFailed, "the server's EHLO over TLS offers STARTTLS again",
                           AlertOutcome::Kind::PermanentFailure);
        else
            AfterEhlo(lines);
        break;
    case Step::AuthPlain:
    case Step::AuthLogin:
    case Step::AuthLoginUser:
    case Step::AuthLoginPassword:
        OnAuthReply(lines);
        break;
    case Step::Helo:
        if (reply.starts_with('2'))
            SendMailFrom();
        else
            Refuse(lines);
        break;
    case Step::MailFrom:
        if (!reply.starts_with("25"))
            Refuse(lines);
        else if (m_bExtended)
            SendCommand("RCPT TO:<" + m_strTo + ">\r\n", Step::RcptTo);
        else
            SendCommand("RCPT TO: <" + m_strTo + ">\r\n", Step::RcptTo);
        break;
    case Step::RcptTo:
        if (!reply.starts_with("25"))
            Refuse(lines);
        else
            SendCommand(m_bExtended ? "DATA\r\n" : "DATA \r\n", Step::Data);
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
            const std::string block = SmtpMessage::DataBlock(fields);
            const auto lineCount = std::count(block.begin(), block.end(), '\n');
            SendCommand(block, Step::Message,
                        "(the message, " + std::to_string(lineCount - 1) + " lines, then \".\")");
        } else {
            Refuse(lines);
        }
        break;
    case Step::Message:
        if (reply.starts_with('2'))
            SendCommand("QUIT\r\n", Step::Quit);
        else
            Refuse(lines);
        break;
    case Step::Quit:
        // Once the message was taken, the alert is delivered whatever QUIT brings.
        FinishAlert(m_strOutcome, m_outcomeKind, m_outcomeCode);
        break;
    default:
        break;
    }
}

void SmtpAlertSender::SendMailFrom() {
    // The historic exchange writes the address from its two parts, with a space after the
    // colon; the extended one as RFC 5321 has it.
    if (m_bExtended)
        SendCommand("MAIL FROM:<" + m_strFrom + ">\r\n", Step::MailFrom);
    else
        SendCommand("MAIL FROM: <" + m_strFromUser + "@" + m_strFromDomain + ">\r\n",
                    Step::MailFrom);
}

void SmtpAlertSender::OnTlsUp() {
    m_replyTimer.stop();
    Note("TLS is on: " + m_pSmtpSocket->TlsDescription() + ", the certificate of " + m_strHost +
         " is trusted");
    if (m_step == Step::TlsOnConnect) {
        m_step = Step::Greeting;
        StartTimer();
        PumpReplies(); // the greeting may have come with the handshake
        return;
    }
    SendCommand("EHLO " + m_strFromDomain + "\r\n", Step::EhloOverTls);
}

void SmtpAlertSender::OnTlsFailed() {
    const std::string problem = m_pSmtpSocket->GetTlsProblem();
    if (!problem.empty())
        FinishAlert(WithDetail(kCertificateUntrusted, m_strHost + ": " + problem),
                    AlertOutcome::Kind::PermanentFailure);
    else if (!m_pSmtpSocket->GetError().empty())
        FinishAlert(WithDetail(kTlsFailed, m_pSmtpSocket->GetError()),
                    AlertOutcome::Kind::PermanentFailure);
    else
        FinishAlert(
            WithDetail(kTlsFailed, "the server closed the connection during the TLS handshake"),
            AlertOutcome::Kind::PermanentFailure);
}

void SmtpAlertSender::AfterEhlo(const std::vector<std::string>& lines) {
    if (m_request.smtp.user.empty()) {
        SendMailFrom();
        return;
    }
    const std::vector<std::string> methods = AuthMethods(Extensions(lines));
    if (!m_pSmtpSocket->IsEncrypted() && m_request.smtp.security != SmtpSecurity::None) {
        QuitWithDetail(kTlsFailed, "the channel is not encrypted", // a guard: never reached
                       AlertOutcome::Kind::PermanentFailure);
        return;
    }
    if (methods.empty()) {
        QuitWithDetail(kLoginFailed, "the server offers no login",
                       AlertOutcome::Kind::PermanentFailure);
        return;
    }
    if (Has(methods, "PLAIN")) {
        std::string credentials =
            Base64(std::string(1, '\0') + m_request.smtp.user + std::string(1, '\0') + m_password);
        SendCommand("AUTH PLAIN " + credentials + "\r\n", Step::AuthPlain, "AUTH PLAIN ***");
        Wipe(credentials);
    } else if (Has(methods, "LOGIN")) {
        SendCommand("AUTH LOGIN\r\n", Step::AuthLogin);
    } else {
        std::string offered;
        for (const std::string& method : methods)
            offered += (offered.empty() ? "" : " ") + method;
        QuitWithDetail(kLoginFailed, "the server offers neither PLAIN nor LOGIN, only " + offered,
                       AlertOutcome::Kind::PermanentFailure);
    }
}

void SmtpAlertSender::OnAuthReply(const std::vector<std::string>& lines) {
    static const std::string kNoReply;
    const std::string& reply = lines.empty() ? kNoReply : lines.back();
    if (m_step == Step::AuthLogin || m_step == Step::AuthLoginUser) {
        if (!reply.starts_with("334")) {
            Refuse(lines);
        } else if (m_step == Step::AuthLogin) {
            SendCommand(Base64(m_request.smtp.user) + "\r\n", Step::AuthLoginUser);
        } else {
            std::string encoded = Base64(m_password);
            SendCommand(encoded + "\r\n", Step::AuthLoginPassword, "***");
            Wipe(encoded);
        }
        return;
    }
    if (reply.starts_with("235")) {
        Wipe(m_password);
        SendMailFrom();
    } else {
        Refuse(lines);
    }
}

void SmtpAlertSender::Note(const std::string& text) {
    if (m_transcript)
        m_transcript->OnSmtpNote(text);
}

void SmtpAlertSender::SendCommand(const std::string& command, Step next, const std::string& shown) {
    m_step = next;
    m_bTimedOut = false;
    if (m_transcript)
        m_transcript->OnSmtpSent(shown.empty() ? Shown(command) : shown);
    StartTimer();
    m_pSmtpSocket->SendLine(command); // may notify (and so pump) before it returns
}

void SmtpAlertSender::Refuse(const std::vector<std::string>& reply) {
    const int code = ReplyCode(reply);
    const bool bAuthStep = m_step == Step::AuthPlain || m_step == Step::AuthLogin ||
                           m_step == Step::AuthLoginUser || m_step == Step::AuthLoginPassword;
    using Kind = AlertOutcome::Kind;
    Kind kind = Kind::PermanentFailure;
    const char* headline = kUnexpectedReply;
    if (reply.empty()) {
        kind = Kind::TemporaryFailure;
        headline = kNoAnswer;
    } else if (code / 100 == 4) {
        kind = Kind::TemporaryFailure;
        headline = m_retriedLater ? kTryLater : kTryLaterNotRetried;
    } else if (code == 530 && MentionsStartTls(reply)) {
        headline = kStartTlsRequired;
    } else if (bAuthStep && (code == 534 || code == 535)) {
        kind = Kind::LoginRefused;
        headline = kLoginRefused;
    } else if (bAuthStep) {
        headline = kLoginFailed;
    } else if (code == 530) {
        headline = kLoginRequired;
    } else {
        switch (m_step) {
        case Step::Helo:
        case Step::Ehlo:
        case Step::EhloOverTls:
            headline = kGreetingRefused;
            break;
        case Step::StartTls:
            headline = kTlsFailed;
            break;
        case Step::MailFrom:
        case Step::RcptTo:
            if (code / 100 == 5)
                headline = kAddressRejected;
            break;
        case Step::Data:
            headline = kDataRefused;
            break;
        case Step::Message:
            headline = kMessageRefused;
            break;
        default:
            break;
        }
    }
    // When the server went silent earlier, that is what the user needs to know.
    const std::string detail =
        reply.empty() && !m_strSilence.empty() ? m_strSilence : DescribeReply(reply);
    QuitWithDetail(headline, detail, kind, code);
}

void SmtpAlertSender::QuitWithDetail(const char* outcome, const std::string& detail,
                                     AlertOutcome::Kind kind, int replyCode) {
    m_strOutcome = WithDetail(outcome, detail);
    m_outcomeKind = kind;
    m_outcomeCode = replyCode;
    SendCommand("QUIT\r\n", Step::Quit);
}

std::string SmtpAlertSender::Scrub(std::string text) const {
    for (const std::string& secret : m_secrets) {
        if (secret.empty())
            continue;
        for (std::size_t at = 0; (at = text.find(secret, at)) != std::string::npos; at += 3)
            text.replace(at, secret.size(), "***");
    }
    return text;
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
    case Step::Ehlo:
    case Step::EhloOverTls:
        return "EHLO";
    case Step::StartTls:
        return "STARTTLS";
    case Step::AuthPlain:
        return "AUTH PLAIN";
    case Step::AuthLogin:
        return "AUTH LOGIN";
    case Step::AuthLoginUser:
        return "the user name";
    case Step::AuthLoginPassword:
        return "the password";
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
        const std::string text = Scrub(ReplyText(lines, kShownReplyBytes));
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
    if (m_step == Step::FetchingPassword) {
        FinishAlert(WithDetail(kPasswordMissing,
                               "the secret store did not answer within " + DescribeTimeout()),
                    AlertOutcome::Kind::TemporaryFailure);
    } else if (m_step == Step::TlsOnConnect || m_step == Step::TlsHandshake) {
        FinishAlert(WithDetail(kTlsFailed, "no TLS handshake within " + DescribeTimeout()),
                    AlertOutcome::Kind::TemporaryFailure);
    } else if (m_step == Step::Resolving) {
        if (m_nLookupId >= 0)
            QHostInfo::abortHostLookup(m_nLookupId);
        m_nLookupId = -1;
        FinishAlert(
            WithDetail(kHostUnreachable,
                       "the name " + m_strHost + " was not looked up within " + DescribeTimeout()),
            AlertOutcome::Kind::TemporaryFailure);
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

void SmtpAlertSender::FinishAlert(const std::string& outcome, AlertOutcome::Kind kind,
                                  int replyCode) {
    m_replyTimer.stop();
    Wipe(m_password);
    for (std::string& secret : m_secrets)
        Wipe(secret);
    m_secrets.clear();
    Note(outcome.empty() ? std::string("Sent") : outcome);
    RetireSocket();
    m_step = Step::Idle;
    if (!outcome.empty())
        Record(outcome);
    // Sent or failed, the alert has ended: a waiting worker goes on at once.
    m_signals.AlertDoneEvent().Set();
    Q_EMIT alertEnded(m_request.alertId, outcome.empty()
                                             ? AlertOutcome::Delivered()
                                             : AlertOutcome::Failed(kind, outcome, replyCode));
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

void SmtpAlertSender::Drop(const AlertRequest& request, const std::string& entry) {
    Record(entry);
    // Not refused by the server: another try may well get through.
    Q_EMIT alertEnded(request.alertId,
                      AlertOutcome::Failed(AlertOutcome::Kind::TemporaryFailure, entry));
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
    case Step::Ehlo:
    case Step::StartTls:
    case Step::EhloOverTls:
    case Step::AuthPlain:
    case Step::AuthLogin:
    case Step::AuthLoginUser:
    case Step::AuthLoginPassword:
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

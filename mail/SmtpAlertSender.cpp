// SPDX-License-Identifier: Apache-2.0
#include "SmtpAlertSender.h"

#include "Messages.h"
#include "MonitorSignals.h"
#include "SmtpMessage.h"
#include "WexDoc.h"

#include <QHostInfo>
#include <QThread>

#include <cctype>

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
    m_bShutdown = true;
    m_queue.clear();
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
    m_bConnectionGone = false;
    m_addresses.clear();
    m_nNextAddress = 0;
    m_step = Step::Resolving;

    if (!m_request.settingsComplete) {
        FinishAlert(kSettingsMissing, true);
        return;
    }
    // Addresses go into commands and header lines: a line break in them would end the line.
    m_strFrom = SmtpMessage::StripLineBreaks(m_request.from);
    m_strTo = SmtpMessage::StripLineBreaks(m_request.to);
    const std::size_t at = m_strFrom.find('@');
    if (at == std::string::npos) {
        m_strFromUser.clear();
        m_strFromDomain = m_strFrom;
    } else {
        m_strFromUser = m_strFrom.substr(0, at);
        m_strFromDomain = m_strFrom.substr(at + 1);
    }

    const ServerAddress server = ParseServer(m_request.server);
    if (!server.valid || QSocket::IsReservedInvalidName(server.host)) {
        FinishAlert(kHostUnreachable, false);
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
    m_replyTimer.start(m_replyTimeout);
    m_nLookupId = QHostInfo::lookupHost(host, this, &SmtpAlertSender::OnHostLookedUp);
}

void SmtpAlertSender::OnHostLookedUp(const QHostInfo& info) {
    if (m_step != Step::Resolving || info.lookupId() != m_nLookupId)
        return;
    m_nLookupId = -1;
    m_replyTimer.stop();
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        FinishAlert(kHostUnreachable, false);
        return;
    }
    m_addresses = info.addresses();
    m_nNextAddress = 0;
    ConnectNext();
}

void SmtpAlertSender::ConnectNext() {
    // A name can stand for several addresses (IPv6 and IPv4): try each in turn.
    bool bNotified = m_nNextAddress > 0;
    while (m_nNextAddress < m_addresses.size()) {
        const QHostAddress address = m_addresses.at(m_nNextAddress++);
        RetireSocket();
        m_pSmtpSocket = std::make_unique<QSocket>();
        m_pSmtpSocket->SetReadTimeout(m_replyTimeout);
        m_pSmtpSocket->SetOwner(this, WM_SMTP_SOCKET);
        m_step = Step::Connecting;
        m_replyTimer.start(m_replyTimeout);
        m_bInConnectCall = true;
        m_bFailedInConnectCall = false;
        const bool bStarted = m_pSmtpSocket->Connect(address.toString().toStdString(), m_nPort);
        m_bInConnectCall = false;
        if (bStarted && !m_bFailedInConnectCall)
            return; // the outcome arrives as a notification
        bNotified = bNotified || m_bFailedInConnectCall;
    }
    FinishAlert(kHostUnreachable, bNotified);
}

void SmtpAlertSender::OnConnectFailed() {
    m_replyTimer.stop();
    if (m_nNextAddress < m_addresses.size()) {
        ConnectNext();
        return;
    }
    // A refused or timed-out connection is as unreachable to the user as an unknown host: say so,
    // or alerts would silently stop going out.
    FinishAlert(kHostUnreachable, true);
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
            m_replyTimer.start(m_replyTimeout);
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
            if (IsLastReplyLine(line))
                OnReply(line);
            continue;
        }
        if (!m_bConnectionGone)
            break;
        OnReply(std::string()); // no connection: every further reply is empty
    }
    m_bPumping = false;
}

void SmtpAlertSender::DropOverlongReply() {
    if (!m_pSmtpSocket || !IsReplyStep() ||
        m_pSmtpSocket->PartialLine().size() <= kMaxReplyLineBytes)
        return;
    m_pSmtpSocket->CloseSocket(); // no notification follows; the socket stays until retired
    m_bConnectionGone = true;
    PumpReplies();
}

void SmtpAlertSender::OnReply(const std::string& reply) {
    m_replyTimer.stop();
    switch (m_step) {
    case Step::Greeting:
        SendCommand("HELO " + m_strFromDomain + "\r\n", Step::Helo);
        break;
    case Step::Helo:
        if (reply.starts_with('2'))
            SendCommand("MAIL FROM: <" + m_strFromUser + "@" + m_strFromDomain + ">\r\n",
                        Step::MailFrom);
        else
            Quit(kAddressRejected);
        break;
    case Step::MailFrom:
        if (reply.starts_with("25"))
            SendCommand("RCPT TO: <" + m_strTo + ">\r\n", Step::RcptTo);
        else
            Quit(kAddressRejected);
        break;
    case Step::RcptTo:
        if (reply.starts_with("25"))
            SendCommand("DATA \r\n", Step::Data);
        else
            Quit(kAddressRejected);
        break;
    case Step::Data:
        if (reply.starts_with("354")) {
            SmtpMessage::Fields fields;
            fields.from = m_strFrom;
            fields.to = m_strTo;
            fields.record = m_request.record;
            fields.date = SmtpMessage::CurrentDate();
            fields.messageId = SmtpMessage::NewMessageId(m_strFromDomain);
            SendCommand(SmtpMessage::DataBlock(fields), Step::Message);
        } else {
            Quit(kDataRefused);
        }
        break;
    case Step::Message:
        Quit(reply.starts_with('2') ? nullptr : kMessageRefused);
        break;
    case Step::Quit:
        FinishAlert(m_strOutcome, true);
        break;
    default:
        break;
    }
}

void SmtpAlertSender::SendCommand(const std::string& command, Step next) {
    m_step = next;
    m_replyTimer.start(m_replyTimeout);
    m_pSmtpSocket->SendLine(command); // may notify (and so pump) before it returns
}

void SmtpAlertSender::Quit(const char* outcome) {
    if (outcome != nullptr)
        m_strOutcome = outcome;
    SendCommand("QUIT\r\n", Step::Quit);
}

void SmtpAlertSender::OnReplyTimeout() {
    if (m_step == Step::Resolving) {
        if (m_nLookupId >= 0)
            QHostInfo::abortHostLookup(m_nLookupId);
        m_nLookupId = -1;
        FinishAlert(kHostUnreachable, false);
    } else if (m_step == Step::Connecting) {
        OnConnectFailed();
    } else if (IsReplyStep()) {
        // A reply that does not come in time counts as an empty one.
        m_bPumping = true;
        OnReply(std::string());
        m_bPumping = false;
        PumpReplies();
    }
}

void SmtpAlertSender::FinishAlert(const std::string& outcome, bool bSetDoneEvent) {
    m_replyTimer.stop();
    RetireSocket();
    m_step = Step::Idle;
    if (!outcome.empty())
        Record(outcome);
    if (bSetDoneEvent)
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

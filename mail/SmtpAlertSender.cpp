// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpAlertSender.h"

#include "core/Messages.h"
#include "core/MonitorSignals.h"
#include "core/WexDoc.h"
#include "mail/EmailAddress.h"
#include "mail/SmtpMessage.h"
#include "mail/SmtpReply.h"
#include "mail/SmtpServerAddress.h"
#include "mail/SmtpTranscript.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

using Kind = AlertOutcome::Kind;

// Puts the cause in brackets after a fixed headline, so every detailed entry reads as "headline
// (detail)".
std::string WithDetail(const char* text, const std::string& detail) {
    return std::string(text) + " (" + detail + ")";
}

std::string Base64(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

// The argument of AUTH PLAIN: an empty authorization identity, the user and the password, with a
// NUL byte before each of the last two. User "u" with password "p" gives "AHUAcA==". The result is
// as secret as the password, so the caller wipes it after use.
std::string PlainCredentials(const std::string& user, const std::string& password) {
    return Base64(std::string(1, '\0') + user + std::string(1, '\0') + password);
}

// The line that decides: a reply is accepted by how its last line begins, character by
// character (a short or empty reply is not accepted).
bool Begins(const std::vector<std::string>& lines, std::string_view prefix) {
    // The length of the prefix sets how strict a step is: "2" takes any 2xx reply, "25" takes 250
    // and 251 but not 220, and "354" takes one code only.
    return !lines.empty() && lines.back().starts_with(prefix);
}

// The comparison is exact, case included.
bool Has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

SmtpAlertSender::SmtpAlertSender(CWexDoc& doc, MonitorSignals& monitorSignals,
                                 std::function<void()> errorsChanged, QObject* parent)
    : QObject(parent), m_doc(doc), m_signals(monitorSignals),
      m_errorsChanged(std::move(errorsChanged)), m_replyTimer(this) {
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &SmtpAlertSender::OnReplyTimeout);
    // Eight random bytes, drawn once per sender, go in front of each login before it is hashed.
    // The digests in m_refusedLogins can therefore be compared only within this object.
    const quint64 salt = QRandomGenerator::system()->generate64();
    m_loginSalt.assign(reinterpret_cast<const char*>(&salt), sizeof salt);
}

// A look-up or a socket may still be at work here. Both are cut off from this object first, so
// neither reports to a sender that is gone. The alert under way gets no entry and no alertEnded;
// that is the work of Shutdown.
SmtpAlertSender::~SmtpAlertSender() {
    WipeSecret(m_alert.password);
    if (m_alert.lookupId >= 0)
        QHostInfo::abortHostLookup(m_alert.lookupId);
    if (m_pSmtpSocket)
        m_pSmtpSocket->SetOwner(nullptr, 0);
}

// Entry point for an alert. It is started at once when the sender is idle, queued behind others,
// or dropped when the queue is full or Shutdown has run. In each case the request ends in one
// alertEnded, and AlertDoneEvent is set so that a waiting worker is not left hanging.
void SmtpAlertSender::OnSendAlert(AlertRequest request) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_shutdown) {
        Drop(request, DroppedAtExitEntry(request.record, request.word));
        m_signals.AlertDoneEvent().Set();
        return;
    }
    // The queue is checked as well as the step: between FinishAlert and the queued RunNext the
    // step is already Idle while older alerts still wait, and a new one must not overtake them.
    // The limit counts the waiting alerts only, not the one in progress.
    if (m_alert.step != Step::Idle || !m_queue.empty()) {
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
    return m_alert.step != Step::Idle || !m_queue.empty();
}

// Ends all work for good; a second call does nothing. The flag is set before any alert is dropped,
// because a slot of alertEnded may hand in another alert, which OnSendAlert must then turn away
// rather than start.
void SmtpAlertSender::Shutdown() {
    if (m_shutdown)
        return;
    m_shutdown = true;
    // Say which alerts did not go out, the one under way first.
    std::deque<AlertRequest> dropped = std::move(m_queue);
    // A deque that was moved from has no guaranteed content, so it is emptied explicitly.
    m_queue.clear();
    if (m_alert.step != Step::Idle) {
        // The request is copied here because m_alert is replaced a few lines below, before the
        // drops are reported.
        dropped.push_front(m_alert.request);
        m_replyTimer.stop();
        if (m_alert.lookupId >= 0)
            QHostInfo::abortHostLookup(m_alert.lookupId);
        RetireSocket();
        WipeSecret(m_alert.password);
        m_alert = AlertState{};
    }
    for (const AlertRequest& request : dropped)
        Drop(request, DroppedAtExitEntry(request.record, request.word));
    // Set once after all the drops, since Drop leaves the event to its callers.
    m_signals.AlertDoneEvent().Set();
}

// Resets the state of the last alert and takes this one up to its password or, without a user,
// straight to the look-up. From there the timer, the look-up and the socket notifications drive it
// from step to step. The step leaves Idle before anything can fail, so an alert handed in
// meanwhile is queued.
void SmtpAlertSender::StartAlert(AlertRequest request) {
    WipeSecret(m_alert.password);
    m_alert = AlertState{};
    m_alert.request = std::move(request);
    m_alert.step = Step::Resolving;
    m_alert.extended = m_alert.request.smtp.IsExtended();
    // The serial tells this alert from earlier ones, so that a late answer of the password source
    // cannot be taken for the present alert.
    ++m_alertSerial;
    m_signals.SetAlertMatchIndex(m_alert.request.recordIndex);
    // On false PrepareAlert has already finished the alert, so nothing more may be done with it
    // here.
    if (!PrepareAlert())
        return;

    const AlertRequest& r = m_alert.request;
    if (r.smtp.user.empty()) {
        Resolve();
        return;
    }
    if (!m_passwordSource) {
        FinishAlert(WithDetail(kPasswordMissing, "no password source is set up"),
                    Kind::PermanentFailure);
        return;
    }
    // The password is asked for at each alert, so a changed one needs no restart; the secret
    // store may answer later.
    m_alert.step = Step::FetchingPassword;
    // Started before Fetch, since the source may answer during the call and OnPasswordFetched then
    // stops the timer.
    StartTimer();
    const unsigned serial = m_alertSerial;
    QPointer<SmtpAlertSender> self(this);
    // The answer can come after a timeout, after Shutdown or in the middle of a later alert. It is
    // used only if the sender still exists, the serial is the same and the step is still
    // FetchingPassword; otherwise a password that did arrive is wiped.
    m_passwordSource->Fetch(r.smtp.user, r.server,
                            [self, serial](std::optional<std::string> password, std::string why) {
                                if (self && self->m_alertSerial == serial &&
                                    self->m_alert.step == Step::FetchingPassword)
                                    self->OnPasswordFetched(std::move(password), why);
                                else if (password)
                                    WipeSecret(*password);
                            });
}

// Checks the request before any network use and fills in addresses, host and port. The first check
// that fails finishes the alert and gives false, so only one cause is reported; the two addresses
// are the exception and are named together.
bool SmtpAlertSender::PrepareAlert() {
    const AlertRequest& r = m_alert.request;
    if (!r.settingsComplete) {
        FinishAlert(kSettingsMissing, Kind::PermanentFailure);
        return false;
    }
    if (!r.smtp.problem.empty()) {
        FinishAlert(WithDetail(kSmtpSettingsUnusable, r.smtp.problem), Kind::PermanentFailure);
        return false;
    }
    // Addresses go into commands and header lines as they are, so they must not be able to
    // change what a line says.
    std::string problem;
    if (const std::string fromProblem = EmailAddress::Problem(r.from); !fromProblem.empty())
        problem = "the FROM address " + fromProblem;
    if (const std::string toProblem = EmailAddress::Problem(r.to); !toProblem.empty())
        problem += (problem.empty() ? "the TO address " : ", the TO address ") + toProblem;
    if (!problem.empty()) {
        FinishAlert(WithDetail(kAddressUnusable, problem), Kind::PermanentFailure);
        return false;
    }
    m_alert.from = r.from;
    m_alert.to = r.to;
    // The split is at the first '@': "a@b" gives the user "a" and the domain "b". The domain is
    // also the name given in HELO or EHLO and goes into the message id.
    const std::size_t at = r.from.find('@');
    m_alert.fromUser = at == std::string::npos ? std::string() : r.from.substr(0, at);
    m_alert.fromDomain = at == std::string::npos ? r.from : r.from.substr(at + 1);

    if (r.server.empty()) {
        FinishAlert(WithDetail(kHostUnreachable, "no SMTP server is set up"),
                    Kind::PermanentFailure);
        return false;
    }
    const SmtpServerAddress server = SmtpServerAddress::Parse(r.server);
    if (!server.valid) {
        FinishAlert(
            WithDetail(kHostUnreachable, "the SMTP server entry is not a host name or host:port"),
            Kind::PermanentFailure);
        return false;
    }
    m_alert.host = server.host;
    // A port written in the server entry wins over the one that the SMTP settings supply.
    m_alert.port = server.portGiven ? server.port : r.smtp.PortWithoutEntry();
    // Such a name is not looked up at all. It ends with the same text and kind as a look-up that
    // finds nothing.
    if (QSocket::IsReservedInvalidName(server.host)) {
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_alert.host + " was not found"),
                    Kind::TemporaryFailure);
        return false;
    }
    return true;
}

// Runs once per alert that has a user, and before any connection exists: a missing password or a
// login refused earlier ends the alert without contacting the server. An empty password counts as
// missing.
void SmtpAlertSender::OnPasswordFetched(std::optional<std::string> password,
                                        const std::string& problem) {
    m_replyTimer.stop();
    if (!password || password->empty()) {
        FinishAlert(
            WithDetail(kPasswordMissing, problem.empty() ? "the password is empty" : problem),
            Kind::PermanentFailure);
        return;
    }
    m_alert.password = std::move(*password);
    WipeSecret(*password);
    const SmtpSettings& smtp = m_alert.request.smtp;
    // A server that repeats what it was sent must not get the password into an entry.
    m_alert.secrets.AddLogin(smtp.user, m_alert.password);

    // The key covers all that makes up a login: host, port, security, user and password. Changing
    // any of them gives a different digest, so a corrected password is tried again. The line ends
    // keep neighbouring fields apart, and only the digest stays after the alert.
    std::string key = m_loginSalt + m_alert.host + '\n' + std::to_string(m_alert.port) + '\n' +
                      SmtpSettings::SecurityName(smtp.security) + '\n' + smtp.user + '\n' +
                      m_alert.password;
    m_alert.loginKey =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
            .toStdString();
    WipeSecret(key);
    if (m_refusedLogins.count(m_alert.loginKey) != 0) {
        FinishRefusedLogin();
        return;
    }
    Resolve();
}

// Also sets the step back from FetchingPassword, as OnHostLookedUp accepts a result only while the
// step is Resolving.
void SmtpAlertSender::Resolve() {
    m_alert.step = Step::Resolving;
    Note("Connecting to " + m_alert.host + " port " + std::to_string(m_alert.port) + " (" +
         SmtpSettings::SecurityName(m_alert.request.smtp.security) + ")");
    const QString host = QString::fromStdString(m_alert.host);
    QHostAddress literal;
    // An entry that is already an IPv4 or IPv6 address needs no look-up and becomes the only
    // address to try.
    if (literal.setAddress(host)) {
        m_alert.addresses.append(literal);
        ConnectNext();
        return;
    }
    // The look-up runs in the background so the user interface goes on meanwhile.
    StartTimer();
    m_alert.lookupId = QHostInfo::lookupHost(host, this, &SmtpAlertSender::OnHostLookedUp);
}

void SmtpAlertSender::OnHostLookedUp(const QHostInfo& info) {
    // A result that belongs to an aborted look-up or to an earlier alert is ignored: the step and
    // the look-up's id must both match.
    if (m_alert.step != Step::Resolving || info.lookupId() != m_alert.lookupId)
        return;
    m_alert.lookupId = -1;
    m_replyTimer.stop();
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_alert.host + " was not found"),
                    Kind::TemporaryFailure);
        return;
    }
    m_alert.addresses = info.addresses();
    m_alert.nextAddress = 0;
    ConnectNext();
}

// Tries addresses until one attempt is under way or none is left. OnConnectFailed calls it again
// when an attempt fails later.
void SmtpAlertSender::ConnectNext() {
    // A name can stand for several addresses (IPv6 and IPv4): try each in turn.
    while (m_alert.nextAddress < m_alert.addresses.size()) {
        // The index moves on before the attempt, so every later call takes the next address. With
        // two addresses and the first refused during Connect, the loop goes round once more and
        // leaves nextAddress at 2.
        const QHostAddress address = m_alert.addresses.at(m_alert.nextAddress++);
        // The socket of the previous attempt is retired, not destroyed, because this may run
        // inside one of its notifications.
        RetireSocket();
        m_pSmtpSocket = std::make_unique<QSocket>();
        m_pSmtpSocket->SetReadTimeout(m_replyTimeout);
        m_pSmtpSocket->SetOwner(this, WM_SMTP_SOCKET);
        m_alert.step = Step::Connecting;
        m_alert.timedOut = false;
        // Every address gets the full time anew.
        StartTimer();
        // Connect may report its failure before it returns. The flag makes OnConnectionStatus only
        // note that, so this loop goes on instead of being entered again from inside itself.
        m_alert.inConnectCall = true;
        m_alert.failedInConnectCall = false;
        const bool started = m_pSmtpSocket->Connect(address.toString().toStdString(), m_alert.port);
        m_alert.inConnectCall = false;
        if (started && !m_alert.failedInConnectCall)
            return; // the outcome arrives as a notification
    }
    FinishAlert(WithDetail(kHostUnreachable, "could not connect to " + m_alert.host + " port " +
                                                 std::to_string(m_alert.port)),
                Kind::TemporaryFailure);
}

// Called when an attempt fails after Connect has returned, or when its time is up. Only the
// failure of the last address is reported, and timedOut, which ConnectNext resets for each
// address, picks the wording.
void SmtpAlertSender::OnConnectFailed() {
    m_replyTimer.stop();
    if (m_alert.nextAddress < m_alert.addresses.size()) {
        ConnectNext();
        return;
    }
    // A refused or timed-out connection is as unreachable to the user as an unknown host: say
    // so, or alerts would silently stop going out.
    const std::string where = m_alert.host + " port " + std::to_string(m_alert.port);
    FinishAlert(WithDetail(kHostUnreachable,
                           m_alert.timedOut
                               ? "no connection to " + where + " within " + DescribeTimeout()
                               : "the connection to " + where + " was refused"),
                Kind::TemporaryFailure);
}

void SmtpAlertSender::OnSocketNotify(int nCode, const char* pData) {
    OnSmtpSocket(nCode, pData);
}

// All that the socket reports comes through here. A code of zero or more is a number of received
// bytes, while negative codes are events. Bytes that arrive in a step that expects none are left
// out.
void SmtpAlertSender::OnSmtpSocket(int nCode, const char* pData) {
    if (!m_pSmtpSocket)
        return;
    if (nCode >= 0) {
        // Bytes that come with the handshake of TLS on connect wait for the greeting step.
        if (IsReplyStep() || m_alert.step == Step::TlsOnConnect) {
            // PumpReplies runs first and takes the complete lines, so DropOverlongReply measures
            // only the unfinished rest.
            m_pSmtpSocket->AddReceivedData(pData, nCode);
            PumpReplies();
            DropOverlongReply();
        }
        return;
    }
    if (nCode == QSocket::QSN_TLS) {
        if (m_alert.step == Step::TlsOnConnect || m_alert.step == Step::TlsHandshake)
            OnTlsUp();
        return;
    }
    if (nCode == QSocket::QSN_STATUS)
        OnConnectionStatus(m_pSmtpSocket->GetStatus());
}

// What a change of status means depends on the step: during a handshake any loss is a TLS failure,
// while connecting it decides about this address, and later it means that no further replies will
// come.
void SmtpAlertSender::OnConnectionStatus(int status) {
    const Step step = m_alert.step;
    if (step == Step::TlsOnConnect || step == Step::TlsHandshake) {
        if (status != QSocket::CONNECTED)
            OnTlsFailed();
        return;
    }
    if (step == Step::Connecting) {
        if (status == QSocket::CONNECTED) {
            Note("Connected");
            // With TLS from the start the handshake comes before the greeting; with STARTTLS the
            // exchange begins in the clear and goes on to the greeting like an unencrypted one.
            if (m_alert.request.smtp.security == SmtpSecurity::Tls) {
                m_alert.step = Step::TlsOnConnect;
                StartTimer();
                m_pSmtpSocket->StartTls(m_alert.host);
                return;
            }
            m_alert.step = Step::Greeting;
            StartTimer();
        } else if (m_alert.inConnectCall) {
            m_alert.failedInConnectCall = true; // ConnectNext goes on once Connect returns
        } else {
            OnConnectFailed();
        }
        return;
    }
    // The alert does not end here. Complete replies received before the loss are still worked
    // through, and only then does PumpReplies hand out empty ones.
    if (IsReplyStep() && status != QSocket::CONNECTED) {
        m_alert.connectionGone = true;
        PumpReplies();
    }
}

// Cuts the received bytes into lines, gathers them into whole replies and hands each to OnReply. A
// handler may send a command, end the alert or retire the socket, so step and socket are checked
// again on each round.
void SmtpAlertSender::PumpReplies() {
    // SendCommand can cause a notification before it returns, which leads back here from inside
    // OnReply. The inner call leaves at once, and replies are handled one after the other.
    if (m_pumping)
        return; // the loop below sees whatever changed
    m_pumping = true;
    std::string line;
    while (IsReplyStep() && m_pSmtpSocket) {
        if (m_pSmtpSocket->TakeLine(line)) {
            // Decided on the line as received, because scrubbing may replace the characters at its
            // start that mark it as the last.
            const bool last = SmtpReply::IsLastLine(line);
            // Scrubbed whole before anything is cut from it, so no cut hides a secret.
            line = m_alert.secrets.Scrub(line);
            if (m_transcript)
                m_transcript->OnSmtpReceived(SmtpReply::Shown(line).substr(0, kKeptReplyLineBytes));
            // Lines past the limit are not kept, but the reading goes on, so the end of a long
            // reply is still found.
            if (m_alert.replyLines.size() < kKeptReplyLines) {
                if (line.size() > kKeptReplyLineBytes)
                    line.resize(kKeptReplyLineBytes);
                m_alert.replyLines.push_back(std::move(line));
            }
            if (last) {
                // Moved out before the handler runs, so the lines of the next reply start from an
                // empty list.
                const std::vector<std::string> reply = std::move(m_alert.replyLines);
                m_alert.replyLines.clear();
                OnReply(reply);
            }
            continue;
        }
        if (!m_alert.connectionGone)
            break;
        // The lines of a reply that was cut off are thrown away. Every empty reply moves the
        // exchange on: a connection lost before the greeting leads to HELO, then to QUIT, then to
        // FinishAlert, where the loop ends because the step is Idle.
        m_alert.replyLines.clear();
        OnReply({}); // no connection: every further reply is empty
    }
    m_pumping = false;
}

// Bounds what a server can make the program hold by sending a line without an end. A line of
// exactly the limit still passes; one byte more closes the connection, and the exchange goes on as
// if it had been lost.
void SmtpAlertSender::DropOverlongReply() {
    if (!m_pSmtpSocket || !IsReplyStep() ||
        m_pSmtpSocket->PartialLine().size() <= kMaxReplyLineBytes)
        return;
    m_pSmtpSocket->CloseSocket(); // no notification follows; the socket stays until retired
    m_alert.connectionGone = true;
    m_alert.overlong = true;
    PumpReplies();
}

// Handles one whole reply, or an empty list for none. The timer is stopped first; the next command
// starts it again.
void SmtpAlertSender::OnReply(const std::vector<std::string>& lines) {
    m_replyTimer.stop();
    // Only the first silence is kept, and it is described before a handler changes the step. When
    // the greeting never comes, the entry therefore names the greeting, although it is the empty
    // reply to HELO or EHLO that ends the exchange.
    if (lines.empty() && m_alert.silence.empty())
        m_alert.silence = DescribeReply(lines);
    switch (m_alert.step) {
    case Step::Greeting:
        OnGreeting();
        break;
    case Step::Helo:
        OnHeloReply(lines);
        break;
    case Step::Ehlo:
        OnEhloReply(lines);
        break;
    case Step::StartTls:
        OnStartTlsReply(lines);
        break;
    case Step::EhloOverTls:
        OnEhloOverTlsReply(lines);
        break;
    case Step::AuthPlain:
    case Step::AuthLogin:
    case Step::AuthLoginUser:
    case Step::AuthLoginPassword:
        OnAuthReply(lines);
        break;
    case Step::MailFrom:
        OnMailFromReply(lines);
        break;
    case Step::RcptTo:
        OnRcptToReply(lines);
        break;
    case Step::Data:
        OnDataReply(lines);
        break;
    case Step::Message:
        OnMessageReply(lines);
        break;
    case Step::Quit:
        // Once the message was taken, the alert is delivered whatever QUIT brings.
        FinishAlert(m_alert.outcome, m_alert.outcomeKind, m_alert.outcomeCode);
        break;
    default:
        break;
    }
}

void SmtpAlertSender::OnGreeting() {
    // The greeting is not examined: a server that means no says so to HELO or EHLO.
    const std::string hello = (m_alert.extended ? "EHLO " : "HELO ") + m_alert.fromDomain + "\r\n";
    SendCommand(hello, m_alert.extended ? Step::Ehlo : Step::Helo);
}

void SmtpAlertSender::OnHeloReply(const std::vector<std::string>& lines) {
    if (Begins(lines, "2"))
        SendMailFrom();
    else
        Refuse(lines);
}

void SmtpAlertSender::OnEhloReply(const std::vector<std::string>& lines) {
    if (!Begins(lines, "2")) {
        Refuse(lines);
    } else if (m_alert.request.smtp.security == SmtpSecurity::StartTls) {
        // Never go on in the clear when a secure channel was asked for.
        if (SmtpReply::Offers(SmtpReply::Extensions(lines), "STARTTLS"))
            SendCommand("STARTTLS\r\n", Step::StartTls);
        else
            QuitWithDetail(kStartTlsNotOffered, DescribeReply(lines), Kind::PermanentFailure);
    } else {
        AfterEhlo(lines);
    }
}

void SmtpAlertSender::OnStartTlsReply(const std::vector<std::string>& lines) {
    // Exactly 220 is needed here, not any 2xx, since the handshake begins directly after this
    // reply.
    if (!Begins(lines, "220")) {
        Refuse(lines);
    } else if (m_pSmtpSocket->HasUnreadInput()) {
        // Bytes after the reply came in the clear and would be read as if from inside the
        // secure channel: someone is injecting them.
        FinishAlert(WithDetail(kTlsFailed, "the server sent more after its reply to STARTTLS"),
                    Kind::PermanentFailure);
    } else {
        // No command goes out at this point, so step and timer are set by hand rather than by
        // SendCommand.
        m_alert.step = Step::TlsHandshake;
        StartTimer();
        m_pSmtpSocket->StartTls(m_alert.host);
    }
}

// The login methods are taken from this second reply. What the server listed before the handshake
// came in the clear and is not used any more.
void SmtpAlertSender::OnEhloOverTlsReply(const std::vector<std::string>& lines) {
    if (!Begins(lines, "2"))
        Refuse(lines);
    else if (SmtpReply::Offers(SmtpReply::Extensions(lines), "STARTTLS"))
        // The server still offers to start TLS, so it does not see the channel that we
        // negotiated: a party in between answered the handshake.
        QuitWithDetail(kTlsFailed, "the server's EHLO over TLS offers STARTTLS again",
                       Kind::PermanentFailure);
    else
        AfterEhlo(lines);
}

void SmtpAlertSender::OnMailFromReply(const std::vector<std::string>& lines) {
    if (!Begins(lines, "25"))
        Refuse(lines);
    else if (m_alert.extended)
        SendCommand("RCPT TO:<" + m_alert.to + ">\r\n", Step::RcptTo);
    else
        SendCommand("RCPT TO: <" + m_alert.to + ">\r\n", Step::RcptTo);
}

void SmtpAlertSender::OnRcptToReply(const std::vector<std::string>& lines) {
    if (!Begins(lines, "25"))
        Refuse(lines);
    else
        SendCommand(m_alert.extended ? "DATA\r\n" : "DATA \r\n", Step::Data);
}

// Only after 354 may the message go out. Its date and id are made now, so a message that waited in
// the queue carries the time of its sending.
void SmtpAlertSender::OnDataReply(const std::vector<std::string>& lines) {
    if (!Begins(lines, "354")) {
        Refuse(lines);
        return;
    }
    SmtpMessage::Fields fields;
    fields.from = m_alert.from;
    fields.to = m_alert.to;
    fields.record = m_alert.request.record;
    fields.word = m_alert.request.word;
    fields.subject = m_alert.request.subject;
    fields.date = SmtpMessage::CurrentDate();
    fields.messageId = SmtpMessage::NewMessageId(m_alert.fromDomain);
    const std::string block = SmtpMessage::DataBlock(fields);
    // The closing "." is a line of the block too and is taken off the count: a block with 12 line
    // ends is shown as 11 lines. The transcript gets this summary instead of the text.
    const auto lineCount = std::count(block.begin(), block.end(), '\n');
    SendCommand(block, Step::Message,
                "(the message, " + std::to_string(lineCount - 1) + " lines, then \".\")");
}

// After a 2xx reply the alert counts as delivered. QUIT is sent without setting an outcome, and an
// empty outcome is what FinishAlert reports as sent.
void SmtpAlertSender::OnMessageReply(const std::vector<std::string>& lines) {
    if (Begins(lines, "2"))
        SendCommand("QUIT\r\n", Step::Quit);
    else
        Refuse(lines);
}

void SmtpAlertSender::SendMailFrom() {
    // The historic exchange writes the address from its two parts, with a space after the
    // colon; the extended one as RFC 5321 has it.
    if (m_alert.extended)
        SendCommand("MAIL FROM:<" + m_alert.from + ">\r\n", Step::MailFrom);
    else
        SendCommand("MAIL FROM: <" + m_alert.fromUser + "@" + m_alert.fromDomain + ">\r\n",
                    Step::MailFrom);
}

// Reached from both kinds of TLS. With TLS from the start the greeting is still to come; after
// STARTTLS it has long been read, and EHLO is repeated inside the channel.
void SmtpAlertSender::OnTlsUp() {
    m_replyTimer.stop();
    Note("TLS is on: " + m_pSmtpSocket->TlsDescription() + ", the certificate of " + m_alert.host +
         " is trusted");
    if (m_alert.step == Step::TlsOnConnect) {
        m_alert.step = Step::Greeting;
        StartTimer();
        PumpReplies(); // the greeting may have come with the handshake
        return;
    }
    SendCommand("EHLO " + m_alert.fromDomain + "\r\n", Step::EhloOverTls);
}

// The most telling cause is used: a certificate problem, then the socket's own error, then a plain
// closing. There is no channel left for QUIT, so the alert ends directly.
void SmtpAlertSender::OnTlsFailed() {
    const std::string problem = m_pSmtpSocket->GetTlsProblem();
    if (!problem.empty())
        FinishAlert(WithDetail(kCertificateUntrusted, m_alert.host + ": " + problem),
                    Kind::PermanentFailure);
    else if (!m_pSmtpSocket->GetError().empty())
        FinishAlert(WithDetail(kTlsFailed, m_pSmtpSocket->GetError()), Kind::PermanentFailure);
    else
        FinishAlert(
            WithDetail(kTlsFailed, "the server closed the connection during the TLS handshake"),
            Kind::PermanentFailure);
}

// Goes on after the EHLO reply that counts: the only one, or the one inside TLS. Without a user
// the message follows at once; with one, a server that offers no usable login ends the alert, as
// nothing is sent without the login that was asked for.
void SmtpAlertSender::AfterEhlo(const std::vector<std::string>& lines) {
    const std::string& user = m_alert.request.smtp.user;
    if (user.empty()) {
        SendMailFrom();
        return;
    }
    const std::vector<std::string> methods = SmtpReply::AuthMethods(SmtpReply::Extensions(lines));
    if (methods.empty()) {
        QuitWithDetail(kLoginFailed, "the server offers no login", Kind::PermanentFailure);
        return;
    }
    // PLAIN is preferred to LOGIN: it needs one command and one reply, where LOGIN needs three of
    // each.
    if (Has(methods, "PLAIN")) {
        std::string credentials = PlainCredentials(user, m_alert.password);
        SendCommand("AUTH PLAIN " + credentials + "\r\n", Step::AuthPlain, "AUTH PLAIN ***");
        WipeSecret(credentials);
    } else if (Has(methods, "LOGIN")) {
        SendCommand("AUTH LOGIN\r\n", Step::AuthLogin);
    } else {
        std::string offered;
        for (const std::string& method : methods)
            offered += (offered.empty() ? "" : " ") + method;
        QuitWithDetail(kLoginFailed, "the server offers neither PLAIN nor LOGIN, only " + offered,
                       Kind::PermanentFailure);
    }
}

// LOGIN goes through three steps: 334 brings the user name, a second 334 the password, and 235
// ends it. PLAIN joins at the last check, its credentials having gone out with the command.
void SmtpAlertSender::OnAuthReply(const std::vector<std::string>& lines) {
    if (m_alert.step == Step::AuthLogin || m_alert.step == Step::AuthLoginUser) {
        if (!Begins(lines, "334")) {
            Refuse(lines);
        } else if (m_alert.step == Step::AuthLogin) {
            SendCommand(Base64(m_alert.request.smtp.user) + "\r\n", Step::AuthLoginUser);
        } else {
            std::string encoded = Base64(m_alert.password);
            SendCommand(encoded + "\r\n", Step::AuthLoginPassword, "***");
            WipeSecret(encoded);
        }
        return;
    }
    if (Begins(lines, "235")) {
        // The password itself is no longer needed, but the scrubber keeps its forms until the
        // alert ends, since later replies could still repeat them.
        WipeSecret(m_alert.password);
        SendMailFrom();
    } else {
        Refuse(lines);
    }
}

void SmtpAlertSender::Note(const std::string& text) {
    if (m_transcript)
        m_transcript->OnSmtpNote(text);
}

// Sends one command and makes `next` the step whose reply is awaited. Commands that carry a secret
// must pass `shown`, as the transcript otherwise gets the command's own text.
void SmtpAlertSender::SendCommand(const std::string& command, Step next, const std::string& shown) {
    // The step has to be set before SendLine, which may bring in the reply during the call. For
    // the same reason callers must not rely on the step after this method returns.
    m_alert.step = next;
    m_alert.timedOut = false;
    if (m_transcript)
        m_transcript->OnSmtpSent(shown.empty() ? SmtpReply::Shown(command) : shown);
    StartTimer();
    m_pSmtpSocket->SendLine(command); // may notify (and so pump) before it returns
}

// Turns a reply that was not accepted, or its absence, into a headline and a kind, then says QUIT.
// The order of the tests matters: a 4xx code is temporary even during the login, so 454 there does
// not count as a refused password.
void SmtpAlertSender::Refuse(const std::vector<std::string>& reply) {
    const int code = SmtpReply::Code(reply);
    Kind kind = Kind::PermanentFailure;
    const char* headline = kUnexpectedReply;
    if (reply.empty()) {
        kind = Kind::TemporaryFailure;
        headline = kNoAnswer;
    } else if (code / 100 == 4) {
        kind = Kind::TemporaryFailure;
        // Whether the alert is retried changes only the wording; the kind is temporary in both
        // cases.
        headline = m_retriedLater ? kTryLater : kTryLaterNotRetried;
    } else if (code == 530 && SmtpReply::MentionsStartTls(reply)) {
        headline = kStartTlsRequired;
    } else if (IsAuthStep() && (code == 534 || code == 535)) {
        kind = Kind::LoginRefused;
        headline = kLoginRefused;
        // Only 534 and 535 mark the login as refused. Later alerts with the same key end in
        // FinishRefusedLogin without a connection; other failures of the login do not stop the
        // next alert from trying.
        m_refusedLogins.insert(m_alert.loginKey);
    } else if (IsAuthStep()) {
        headline = kLoginFailed;
    } else if (code == 530) {
        headline = kLoginRequired;
    } else {
        switch (m_alert.step) {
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
            // Another unexpected code, such as a 3xx, says nothing about the address and keeps the
            // general headline.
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
        reply.empty() && !m_alert.silence.empty() ? m_alert.silence : DescribeReply(reply);
    QuitWithDetail(headline, detail, kind, code);
}

// Stores the failure and takes leave of the server. It is reported only when QUIT is answered,
// times out or finds the connection gone. A detail made by DescribeReply must be complete by now,
// because SendCommand changes the step it is worded from.
void SmtpAlertSender::QuitWithDetail(const char* outcome, const std::string& detail, Kind kind,
                                     int replyCode) {
    m_alert.outcome = WithDetail(outcome, detail);
    m_alert.outcomeKind = kind;
    m_alert.outcomeCode = replyCode;
    SendCommand("QUIT\r\n", Step::Quit);
}

// Restarts the one timer that all steps share, so each wait is counted from its own start. The
// time is scaled: 30000 ms with a scale of 0.01 waits 300 ms, while DescribeTimeout still says "30
// seconds".
void SmtpAlertSender::StartTimer() {
    const auto scaled = std::chrono::milliseconds(
        std::llround(static_cast<double>(m_replyTimeout.count()) * m_timeScale));
    m_replyTimer.start(scaled);
}

// Whole seconds are written as such and anything else in milliseconds: 1000 gives "1 second",
// 30000 gives "30 seconds" and 1500 gives "1500 ms".
std::string SmtpAlertSender::DescribeTimeout() const {
    const long long ms = m_replyTimeout.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    return std::to_string(ms) + " ms";
}

// The words are made to fit into the sentences of DescribeReply, such as "no reply to RCPT TO
// within 30 seconds".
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

// Words the reply, or the reason for its absence, from the present step, so it must be called
// before the step changes.
std::string SmtpAlertSender::DescribeReply(const std::vector<std::string>& lines) const {
    const Step step = m_alert.step;
    if (!lines.empty()) {
        const std::string text =
            m_alert.secrets.ScrubAndCut(SmtpReply::Text(lines), kShownReplyBytes);
        if (step == Step::Greeting)
            return "greeting: " + text;
        return std::string("reply to ") + StepName(step) + ": " + text;
    }
    // Tested before the timeout and the closing: the sender closed this connection itself, and the
    // text must not blame the server for that.
    if (m_alert.overlong) {
        return std::string("a line of ") + StepName(step) +
               (step == Step::Greeting ? "" : "'s reply") + " passed " +
               std::to_string(kMaxReplyLineBytes) + " bytes";
    }
    if (m_alert.timedOut) {
        if (step == Step::Greeting)
            return "no greeting within " + DescribeTimeout();
        return std::string("no reply to ") + StepName(step) + " within " + DescribeTimeout();
    }
    if (step == Step::Greeting)
        return "the server closed the connection before its greeting";
    return std::string("the server closed the connection before its reply to ") + StepName(step);
}

// The time of the present step is up. Steps without a reply end the alert or go on to the next
// address; in the others the silence is passed on as an empty reply.
void SmtpAlertSender::OnReplyTimeout() {
    // Set first, because OnConnectFailed and DescribeReply choose their words by it.
    m_alert.timedOut = true;
    switch (m_alert.step) {
    case Step::FetchingPassword:
        FinishAlert(WithDetail(kPasswordMissing,
                               "the secret store did not answer within " + DescribeTimeout()),
                    Kind::TemporaryFailure);
        break;
    case Step::TlsOnConnect:
    case Step::TlsHandshake:
        FinishAlert(WithDetail(kTlsFailed, "no TLS handshake within " + DescribeTimeout()),
                    Kind::TemporaryFailure);
        break;
    case Step::Resolving:
        if (m_alert.lookupId >= 0)
            QHostInfo::abortHostLookup(m_alert.lookupId);
        m_alert.lookupId = -1;
        FinishAlert(WithDetail(kHostUnreachable, "the name " + m_alert.host +
                                                     " was not looked up within " +
                                                     DescribeTimeout()),
                    Kind::TemporaryFailure);
        break;
    case Step::Connecting:
        OnConnectFailed();
        break;
    default:
        if (IsReplyStep()) {
            // A reply that does not come in time counts as an empty one.
            m_alert.replyLines.clear();
            // Holds back a pump from inside the command that OnReply may send. Whatever came in
            // meanwhile is read by the call to PumpReplies afterwards.
            m_pumping = true;
            OnReply({});
            m_pumping = false;
            PumpReplies();
        }
        break;
    }
}

// The end of each alert that was started, apart from a login refused before and a shutdown. An
// empty outcome means delivered, and `kind` is then not used. Secrets go first, then the socket,
// and only then is anyone told.
void SmtpAlertSender::FinishAlert(const std::string& outcome, Kind kind, int replyCode) {
    m_replyTimer.stop();
    WipeSecret(m_alert.password);
    m_alert.secrets.Clear();
    Note(outcome.empty() ? std::string("Sent") : outcome);
    RetireSocket();
    // Copied because a slot of alertEnded may hand in a new alert, which replaces m_alert.
    const quint64 alertId = m_alert.request.alertId;
    // Idle before the signal, so that a slot which asks IsBusy or sends another alert finds the
    // sender in its final state.
    m_alert.step = Step::Idle;
    if (!outcome.empty())
        Record(outcome);
    // Sent or failed, the alert has ended: a waiting worker goes on at once.
    m_signals.AlertDoneEvent().Set();
    Q_EMIT alertEnded(alertId, outcome.empty() ? AlertOutcome::Delivered()
                                               : AlertOutcome::Failed(kind, outcome, replyCode));
    // RunNext is queued, not called, as this may run deep inside a notification of the socket it
    // will destroy. The flag keeps it to one pending call.
    if (!m_runNextPending) {
        m_runNextPending = true;
        QMetaObject::invokeMethod(this, &SmtpAlertSender::RunNext, Qt::QueuedConnection);
    }
}

// Like FinishAlert, but without an entry in the error list: the refusal itself already made one.
// There is no socket to retire, since this is reached before the look-up.
void SmtpAlertSender::FinishRefusedLogin() {
    m_replyTimer.stop();
    WipeSecret(m_alert.password);
    m_alert.secrets.Clear();
    Note(kLoginRefusedBefore);
    const quint64 alertId = m_alert.request.alertId;
    m_alert.step = Step::Idle;
    m_signals.AlertDoneEvent().Set();
    Q_EMIT alertEnded(alertId, AlertOutcome::Failed(Kind::LoginRefused, kLoginRefusedBefore));
    if (!m_runNextPending) {
        m_runNextPending = true;
        QMetaObject::invokeMethod(this, &SmtpAlertSender::RunNext, Qt::QueuedConnection);
    }
}

// Ends a request that was never finished by the exchange. It leaves AlertDoneEvent to the caller,
// so Shutdown can drop many and set it once.
void SmtpAlertSender::Drop(const AlertRequest& request, const std::string& entry) {
    Record(entry);
    // Not refused by the server: another try may well get through.
    Q_EMIT alertEnded(request.alertId, AlertOutcome::Failed(Kind::TemporaryFailure, entry));
}

// Detaches the socket before closing it, so the closing is not reported here as a lost connection.
// The object is kept until RunNext, because one of its own methods may still be on the call stack.
void SmtpAlertSender::RetireSocket() {
    if (!m_pSmtpSocket)
        return;
    m_pSmtpSocket->SetOwner(nullptr, 0);
    m_pSmtpSocket->CloseSocket();
    m_retiredSockets.push_back(std::move(m_pSmtpSocket));
}

// Runs from the event loop, where no retired socket is in use any longer, and starts the oldest
// waiting alert.
void SmtpAlertSender::RunNext() {
    m_runNextPending = false;
    m_retiredSockets.clear();
    // A slot of alertEnded may already have started a new alert; the queue then waits for that one
    // to end.
    if (m_alert.step != Step::Idle)
        return;
    if (!m_queue.empty()) {
        AlertRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        StartAlert(std::move(request));
    }
    // StartAlert can fail at once, which leaves the step Idle but another RunNext pending.
    // finished() is held back until that one has run and found nothing to do.
    if (!IsBusy() && !m_runNextPending)
        Q_EMIT finished();
}

void SmtpAlertSender::Record(const std::string& text) {
    m_doc.RecordError(text);
    if (m_errorsChanged)
        m_errorsChanged();
}

bool SmtpAlertSender::IsAuthStep() const {
    const Step step = m_alert.step;
    return step == Step::AuthPlain || step == Step::AuthLogin || step == Step::AuthLoginUser ||
           step == Step::AuthLoginPassword;
}

// Decides whether received bytes are read, whether a lost connection is passed on and whether
// PumpReplies goes on. A new step that waits for a reply has to be added here and in OnReply, or
// its bytes are dropped.
bool SmtpAlertSender::IsReplyStep() const {
    switch (m_alert.step) {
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

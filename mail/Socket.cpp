// SPDX-License-Identifier: Apache-2.0
#include "mail/Socket.h"

#include "core/AsciiCase.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The system error number that stands for a socket error, so the texts read like the system's.
int ErrnoFor(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::DatagramTooLargeError:
        return EMSGSIZE;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EAFNOSUPPORT;
    case QAbstractSocket::UnfinishedSocketOperationError:
        return EINPROGRESS;
    // The proxy errors share one number, so the number alone does not tell them apart.
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return ECONNABORTED;
    default:
        return EIO;
    }
}

// Takes both kinds of separator, since __FILE__ follows the path style of the build. A path with
// neither is returned whole; the result points into the argument.
const char* BaseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// Bytes handed to QTcpSocket but not yet taken by the system; beyond this the rest waits in
// the send queue until bytesWritten says the connection takes data again.
constexpr qint64 kWriteWindow = 64 * 1024;

// The authorities trusted besides the system's: none, unless a test named its own in
// TARVOLK_TEST_CA_FILE (for the tests that run the programs as they ship against a server with a
// certificate of the test's making) or set them through SetExtraCaCertificates. Verification
// itself is never switched off.
QList<QSslCertificate>& ExtraCaCertificates() {
    // The environment is read once, at the first call. The list is returned by reference so that
    // SetExtraCaCertificates can replace it, including what came from the file.
    static QList<QSslCertificate> certificates = [] {
        const QByteArray file = qgetenv("TARVOLK_TEST_CA_FILE");
        return file.isEmpty() ? QList<QSslCertificate>()
                              : QSslCertificate::fromPath(QString::fromLocal8Bit(file));
    }();
    return certificates;
}

} // namespace

// Turns Qt's signals into event handlers that run only while their FD_ bit is in m_events. Errors
// and the end of a handshake pass through without that filter, so OnSocketError and OnEncrypted
// test m_closed themselves.
QSocket::QSocket() : m_socket(std::make_unique<QSslSocket>()) {
    QSslSocket* socket = m_socket.get();
    QObject::connect(socket, &QSslSocket::connected, socket, [this] {
        if ((m_events & FD_CONNECT) != 0)
            OnConnect(0);
    });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [this] {
        if ((m_events & FD_CLOSE) != 0)
            OnClose(0);
    });
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this] {
        if ((m_events & FD_READ) != 0)
            OnReceive();
    });
    QObject::connect(socket, &QSslSocket::bytesWritten, socket, [this] {
        if ((m_events & FD_WRITE) != 0)
            OnSend();
    });
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [this] { OnSocketError(); });
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { OnEncrypted(); });
    // The errors are only noted: not ignoring them makes the handshake fail.
    QObject::connect(socket, &QSslSocket::sslErrors, socket,
                     [this](const QList<QSslError>& errors) {
                         std::string text;
                         for (const QSslError& error : errors) {
                             if (!text.empty())
                                 text += "; ";
                             text += error.errorString().toStdString();
                         }
                         // Kept for OnSocketError, which prefers this text to the socket's own
                         // when the handshake fails.
                         m_tlsProblem = text;
                     });
    m_nStatus = IDLE;
}

QSocket::~QSocket() {
    CloseSocket();
    // The handlers capture this, so they are detached before the socket member is destroyed; a
    // signal sent during its destruction would otherwise reach a half-destroyed object.
    m_socket->disconnect();
}

// The owner decides how input is delivered: with one, blocks go to it through Notify; without one,
// they are split into lines for ReadLine. Lines and partial text collected so far are discarded
// here.
bool QSocket::SetOwner(QSocketOwner* pOwner, unsigned nNotifyMsg) {
    m_pOwner = pOwner;
    m_nNotifyMsg = nNotifyMsg;
    m_lstReceived.clear();
    m_strPartial.clear();
    if (m_nStatus == CONNECTED)
        Select(FD_READ | FD_WRITE | FD_CLOSE);
    else
        Select(FD_CONNECT | FD_CLOSE);
    return true;
}

// Looks a name up synchronously, so this call can block. Returning false from here leaves the
// status and the error text untouched; ConnectHelper sets both.
bool QSocket::Connect(const std::string& host, int port) {
    if (port < 1 || port > 65535)
        return false;
    const QString name = QString::fromStdString(host);
    QHostAddress address;
    // An address literal needs no lookup. For a name, reserved ones are turned down before a query
    // is made.
    if (!address.setAddress(name)) {
        if (host.empty() || IsReservedInvalidName(host))
            return false;
        const QHostInfo info = QHostInfo::fromName(name);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return false;
        // Only the first address found is tried.
        address = info.addresses().constFirst();
    }
    return ConnectHelper(address, port);
}

bool QSocket::ConnectHelper(const QHostAddress& address, int port) {
    m_nStatus = CONNECTING;
    Select(FD_CONNECT);
    m_closeHandled = false;
    // connectToHost can report an error before it returns. The flag makes OnSocketError just note
    // it, so the failure is reported once, below, and also becomes the return value.
    m_inConnectCall = true;
    m_failedInConnectCall = false;
    m_socket->connectToHost(address, static_cast<quint16>(port));
    m_inConnectCall = false;
    if (!m_failedInConnectCall)
        return true; // the outcome arrives through OnConnect (or has arrived already)

    const QAbstractSocket::SocketError error = m_socket->error();
    ReportError(__FILE__, __LINE__);
    // For these two errors a fixed sentence replaces the numbered text that ReportError has just
    // stored.
    if (error == QAbstractSocket::SocketResourceError ||
        error == QAbstractSocket::UnsupportedSocketOperationError)
        m_strError = "Unable to open a new socket.";
    return false;
}

// Ends a connection attempt either way: with 0 from the connected signal, or with an error number
// from OnSocketError.
void QSocket::OnConnect(int nErrorCode) {
    if (m_nStatus != CONNECTING) {
        m_strError = "FD_CONNECT received when not in status CONNECTING";
        return;
    }
    if (nErrorCode != 0) {
        m_strError = FormatError(nErrorCode, __FILE__, __LINE__);
        m_nStatus = FAILED;
        Notify(QSN_STATUS, nullptr);
        return;
    }
    // Events are chosen before the owner is told, so it can act from within the notification.
    // FD_WRITE is new here, which makes Select schedule the sending of lines queued before the
    // connection existed.
    Select(FD_READ | FD_WRITE | FD_CLOSE);
    m_nStatus = CONNECTED;
    Notify(QSN_STATUS, nullptr);
}

void QSocket::OnClose(int /*nErrorCode*/) {
    // QTcpSocket may report the close while the last bytes still sit in its buffer.
    if (m_closeHandled)
        return;
    // Both the disconnected signal and ReadLine can lead here for one close; the flag lets the
    // first through, and ConnectHelper resets it for the next connection.
    m_closeHandled = true;
    // The remaining input is handed out while the status is still CONNECTED, so the owner gets the
    // last data before it hears of the close.
    if ((m_events & FD_READ) != 0)
        OnReceive();
    m_nStatus = IDLE;
    Notify(QSN_STATUS, nullptr);
}

void QSocket::OnReceive() {
    // readyRead comes once for all that arrived; hand it out block by block.
    while (!m_closed && (m_events & FD_READ) != 0 && m_socket->bytesAvailable() > 0) {
        const qint64 before = m_socket->bytesAvailable();
        ReceiveOneBlock();
        // Stops after a failure, and also when a pass has not reduced the waiting bytes, which
        // would otherwise loop forever. The owner may close the socket inside a notification, so
        // the loop condition looks at m_closed each time.
        if (m_nStatus == FAILED || m_socket->bytesAvailable() >= before)
            break;
    }
}

void QSocket::ReceiveOneBlock() {
    // One byte more than is ever read leaves room for the terminating zero.
    char block[kReceiveBlock + 1];
    const qint64 n = m_socket->read(block, kReceiveBlock);
    if (n < 0) {
        ReportError(__FILE__, __LINE__);
        return;
    }
    block[n] = '\0';
    // For an owner, the byte count itself serves as the notification code and the block as its
    // data. The block is on the stack, so the pointer is valid only during the call.
    if (m_pOwner != nullptr)
        Notify(static_cast<int>(n), block);
    else
        AddReceivedData(block, static_cast<int>(n));
}

void QSocket::OnSend() {
    FlushSendQueue();
}

void QSocket::OnSocketError() {
    if (m_closed)
        return;
    // While connecting, an error is the outcome of the attempt and goes through OnConnect, or is
    // left to ConnectHelper if its call is still running.
    if (m_nStatus == CONNECTING) {
        if (m_inConnectCall)
            m_failedInConnectCall = true; // ConnectHelper reports it once connectToHost returns
        else if ((m_events & FD_CONNECT) != 0)
            OnConnect(LastErrorCode());
        return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    if (m_startingTls && m_nStatus == CONNECTED) {
        // The handshake failed: say why, and end the connection.
        m_startingTls = false;
        std::string reason =
            m_tlsProblem.empty() ? m_socket->errorString().toStdString() : m_tlsProblem;
        // Certificate errors gathered by the sslErrors handler explain more than the socket's
        // general text, so they come first if there are any.
        m_strError = "TLS handshake failed: " + reason;
        m_nStatus = FAILED;
        Notify(QSN_STATUS, nullptr);
        return;
    }
    // A ReadLine wait that ran out is ReadLine's business; a close by the peer arrives as
    // disconnected right after this.
    if (error == QAbstractSocket::SocketTimeoutError ||
        error == QAbstractSocket::RemoteHostClosedError)
        return;
    if (m_nStatus == CONNECTED)
        ReportError(__FILE__, __LINE__);
}

// Replaces the whole set of wanted events. Going from FD_CONNECT to read, write and close counts
// all three as added; choosing an event already in the set schedules nothing.
void QSocket::Select(unsigned events) {
    const unsigned added = events & ~m_events;
    m_events = events;
    // As the system does when an event is chosen while its condition already holds: report it
    // soon, from the event loop, not from inside this call.
    if ((added & FD_READ) != 0 && m_socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            m_socket.get(),
            [this] {
                // Asked again because the selection may have changed, or CloseSocket may have
                // cleared it, before the queued call runs.
                if ((m_events & FD_READ) != 0)
                    OnReceive();
            },
            Qt::QueuedConnection);
    }
    if ((added & FD_WRITE) != 0 && !m_lstSend.empty()) {
        QMetaObject::invokeMethod(
            m_socket.get(),
            [this] {
                if ((m_events & FD_WRITE) != 0)
                    OnSend();
            },
            Qt::QueuedConnection);
    }
}

void QSocket::SendLine(const std::string& text) {
    if (text.empty())
        return;
    // If lines are already waiting, the new one only joins the queue: order is kept, and
    // bytesWritten or the new connection drives the sending. An empty text is never queued.
    const bool bWaiting = !m_lstSend.empty();
    m_lstSend.push_back(text);
    if (!bWaiting)
        FlushSendQueue();
}

void QSocket::FlushSendQueue() {
    if (m_flushing)
        return; // flush() below can report bytesWritten from inside this loop
    m_flushing = true;
    while (!m_lstSend.empty()) {
        // Not connected (yet, or any more): the lines wait; a connection that is made sends them.
        if (m_closed || m_socket->state() != QAbstractSocket::ConnectedState)
            break;
        const qint64 room = kWriteWindow - m_socket->bytesToWrite();
        if (room <= 0)
            break;
        std::string& head = m_lstSend.front();
        const qint64 size = static_cast<qint64>(head.size());
        const qint64 sent = m_socket->write(head.data(), std::min(room, size));
        if (sent < 0) {
            // Cleared before the report, because the owner is called from there and may send
            // again; a flag left set would block every later flush.
            m_flushing = false;
            ReportError(__FILE__, __LINE__);
            return;
        }
        if (sent == size)
            m_lstSend.pop_front();
        else
            head.erase(0, static_cast<std::size_t>(sent));
        m_socket->flush();
    }
    m_flushing = false;
}

// Blocks until a line is complete, the time is up or the connection ends. A received line keeps
// its LF, so an empty result always means no line: an owner is set, the time ran out (status still
// CONNECTED), or the connection closed or failed.
std::string QSocket::ReadLine() {
    if (m_pOwner != nullptr)
        return {};
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole call, so data that trickles in without completing a line does
    // not extend the wait.
    const Clock::time_point deadline = Clock::now() + m_readTimeout;
    std::string line;
    while (m_nStatus == CONNECTED && !m_closed) {
        if (TakeLine(line))
            return line;
        if (m_socket->bytesAvailable() > 0) {
            ReceiveOneBlock();
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return {};
        // The wait takes an int, so a longer remainder is capped; the loop then waits again.
        const int waitMs = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        if (m_socket->waitForReadyRead(waitMs))
            continue;
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            continue; // the wait ran out or woke early; the deadline decides
        // Signals handled during the wait may already have changed the status; only if they have
        // not is the close or error processed here.
        if (m_nStatus == CONNECTED) {
            if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
                OnClose(0);
            else
                ReportError(__FILE__, __LINE__);
        }
    }
    // The connection may have ended after whole lines were queued; they are still handed out, one
    // per call.
    if (TakeLine(line))
        return line;
    return {};
}

void QSocket::AddReceivedData(const char* pData, int n) {
    if (pData == nullptr || n <= 0)
        return;
    const std::size_t length = ::strnlen(pData, static_cast<std::size_t>(n));
    std::string_view rest(pData, length);
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        if (lf == std::string_view::npos) {
            m_strPartial.append(rest);
            return;
        }
        // A line may arrive in several blocks: "250 O" is kept in m_strPartial, and "K\r\n" then
        // completes it to "250 OK\r\n". Text after the last LF waits for the next block.
        std::string line = std::move(m_strPartial);
        m_strPartial.clear();
        line.append(rest.substr(0, lf + 1));
        m_lstReceived.push_back(std::move(line));
        rest.remove_prefix(lf + 1);
    }
}

bool QSocket::TakeLine(std::string& line) {
    if (m_lstReceived.empty())
        return false;
    line = std::move(m_lstReceived.front());
    m_lstReceived.pop_front();
    return true;
}

// The text and FAILED are set before the owner is told, so both can be read from inside the
// notification.
int QSocket::ReportError(const char* file, int line) {
    const int code = LastErrorCode();
    m_strError = FormatError(code, file, line);
    m_nStatus = FAILED;
    Notify(QSN_STATUS, nullptr);
    return code;
}

void QSocket::CloseSocket() {
    if (m_closed)
        return;
    // Set first, so that a nested call returns at once and handlers triggered by the flush or
    // abort below do nothing.
    m_closed = true;
    m_events = 0; // no notification from here on, not even for the close below
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush(); // hand what is buffered to the system, which still delivers it
    m_socket->abort();
}

// True means only that the handshake has begun. Success arrives as QSN_TLS through OnEncrypted,
// failure as status FAILED through OnSocketError.
bool QSocket::StartTls(const std::string& peerName) {
    if (m_nStatus != CONNECTED || m_closed)
        return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    if (!ExtraCaCertificates().isEmpty())
        config.addCaCertificates(ExtraCaCertificates());
    m_socket->setSslConfiguration(config);
    // The connection was made to a numeric address, so the name the certificate has to match must
    // be given separately.
    m_socket->setPeerVerifyName(QString::fromStdString(peerName));
    m_tlsProblem.clear();
    // Set before the handshake starts, since OnEncrypted and OnSocketError use it to recognise the
    // result.
    m_startingTls = true;
    m_socket->startClientEncryption();
    return true;
}

void QSocket::OnEncrypted() {
    if (!m_startingTls || m_closed)
        return;
    m_startingTls = false;
    Notify(QSN_TLS, nullptr);
}

bool QSocket::IsEncrypted() const {
    return m_socket->isEncrypted();
}

// Gives protocol and cipher, for example "TLSv1.3, TLS_AES_256_GCM_SHA384", or an empty string on
// a connection that is not encrypted.
std::string QSocket::TlsDescription() const {
    if (!m_socket->isEncrypted())
        return {};
    const QSslCipher cipher = m_socket->sessionCipher();
    return cipher.protocolString().toStdString() + ", " + cipher.name().toStdString();
}

// Looks at all three places where input can wait: complete lines, an unfinished line, and bytes
// not yet read from the socket.
bool QSocket::HasUnreadInput() const {
    return !m_lstReceived.empty() || !m_strPartial.empty() || m_socket->bytesAvailable() > 0;
}

void QSocket::SetExtraCaCertificates(const QList<QSslCertificate>& certificates) {
    // StartTls reads the list when it is called, so a change affects only handshakes started
    // afterwards.
    ExtraCaCertificates() = certificates;
}

bool QSocket::IsReservedInvalidName(std::string_view host) {
    std::string name = AsciiCase::ToLower(host);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    constexpr std::string_view kSuffix = ".invalid";
    // The dot is part of the suffix, so "mail.invalid." matches once its final dot is gone, while
    // "notinvalid" does not.
    return name == "invalid" || (name.size() > kSuffix.size() && name.ends_with(kSuffix));
}

// Calls the owner directly, so its code runs before the caller continues and may have closed the
// socket by then. Without an owner, the outcome shows only in the status and the error text.
void QSocket::Notify(int nCode, const char* pData) {
    if (m_pOwner != nullptr)
        m_pOwner->OnSocketNotify(nCode, pData);
}

std::string QSocket::FormatError(int code, const char* file, int line) const {
    char text[200];
    std::snprintf(text, sizeof text, "Error: %d -- %s %d", code, BaseName(file), line);
    return text;
}

int QSocket::LastErrorCode() const {
    return ErrnoFor(m_socket->error());
}

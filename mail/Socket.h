// SPDX-License-Identifier: Apache-2.0
#pragma once
// QSocket: one TCP client connection over QSslSocket, made, used and destroyed on one thread
// (the UI thread). It reports status changes (and, with an owner, every received block)
// synchronously to its owner, cuts received bytes into lines when it has no owner, queues
// outgoing text, and keeps a status and the text of its last error. A connection can be turned
// into a TLS channel (StartTls) once connected; the certificate is checked against the system's
// trust store and the host name. It owns its QSslSocket, lists and strings; the owner is not
// owned and must outlive it or detach with SetOwner first.

#include <QList>
#include <QSslCertificate>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

class QSslSocket;
class QHostAddress;

// Receiver of a QSocket's notifications. Called synchronously, inside the socket operation that
// caused the notification, so a receiver must not destroy the socket from within.
class QSocketOwner {
public:
    virtual ~QSocketOwner() = default;
    // nCode is QSocket::QSN_STATUS (read the socket's status), QSocket::QSN_TLS (the TLS
    // channel that StartTls asked for is up) or a count n >= 0 of bytes received at pData,
    // followed by a zero byte; the bytes are valid only during the call.
    virtual void OnSocketNotify(int nCode, const char* pData) = 0;
};

class QSocket {
public:
    enum Status : int { IDLE = 1, CONNECTING = 2, CONNECTED = 5, FAILED = 6 };
    static constexpr int QSN_STATUS = -100;
    static constexpr int QSN_TLS = -101;
    // Largest block taken from the connection at one time.
    static constexpr int kReceiveBlock = 520;
    static constexpr std::chrono::milliseconds kDefaultReadTimeout{30000};

    QSocket();
    ~QSocket();
    QSocket(const QSocket&) = delete;
    QSocket& operator=(const QSocket&) = delete;

    // Stores the receiver (nullptr: owner-less mode, lines are kept for ReadLine) and the message
    // number it is told with, and forgets every line and partial line received so far.
    bool SetOwner(QSocketOwner* pOwner, unsigned nNotifyMsg);
    // Starts a connection to a host name or a literal address. False, with no notification and
    // the status unchanged, when the host does not resolve; false after a FAILED notification
    // when the attempt cannot even start. Otherwise the outcome arrives as a notification.
    // A name lookup blocks the calling thread.
    bool Connect(const std::string& host, int port);
    // Queues the text; it leaves as soon as the connection takes data, in the order given.
    void SendLine(const std::string& text);
    // Owner-less mode: the next received line (with its line end), waiting at most the read
    // time-out for it; an empty string on time-out, in owner mode, or once the connection is
    // gone and the stored lines are used up.
    std::string ReadLine();
    // Cuts the bytes (up to the first zero byte) into lines at line feeds; a carriage return
    // stays in its line, text after the last line feed waits for the rest of its line.
    void AddReceivedData(const char* pData, int n);
    // Records the last socket error as "Error: <code> -- <file> <line>", status FAILED, tells
    // the owner; returns the code.
    int ReportError(const char* file, int line);
    // Closes the connection for good; no notification follows. Data already handed over is
    // still delivered by the system.
    void CloseSocket();

    // Connected: starts the TLS handshake, verifying the peer's certificate for `peerName`.
    // Success arrives as QSN_TLS; a failed handshake as QSN_STATUS with status FAILED and the
    // reason in GetError (GetTlsProblem holds the certificate's faults, if any). False, with
    // nothing started, when not connected.
    bool StartTls(const std::string& peerName);
    bool IsEncrypted() const;
    // "TLSv1.3, TLS_AES_256_GCM_SHA384": what the channel runs on; empty when not encrypted.
    std::string TlsDescription() const;
    // Why the peer's certificate was not taken, e.g. "The certificate is self-signed, and
    // untrusted"; empty when it was, or when the handshake failed for another reason.
    const std::string& GetTlsProblem() const { return m_tlsProblem; }
    // Received bytes that no one has taken yet: stored lines, a partial line, or bytes still in
    // the connection's buffer.
    bool HasUnreadInput() const;
    // Certificate authorities trusted besides the system's, for every socket made afterwards.
    // Only tests set this, to trust the authority that signed their servers' certificates.
    static void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);

    // The next stored line without waiting, in either mode; false when none is stored.
    bool TakeLine(std::string& line);
    void SetReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    int GetStatus() const { return m_nStatus; }
    const std::string& GetError() const { return m_strError; }
    const std::deque<std::string>& ReceivedLines() const { return m_lstReceived; }
    const std::string& PartialLine() const { return m_strPartial; }
    const std::deque<std::string>& SendQueue() const { return m_lstSend; }
    unsigned NotifyMessage() const { return m_nNotifyMsg; }

    // Names in the reserved ".invalid" domain never resolve; no look-up is made for them.
    static bool IsReservedInvalidName(std::string_view host);

private:
    enum Event : unsigned { FD_READ = 1, FD_WRITE = 2, FD_CONNECT = 16, FD_CLOSE = 32 };

    void Select(unsigned events);
    bool ConnectHelper(const QHostAddress& address, int port);
    void OnConnect(int nErrorCode);
    void OnClose(int nErrorCode);
    void OnReceive();
    void OnSend();
    void OnSocketError();
    void OnEncrypted();
    void ReceiveOneBlock();
    void FlushSendQueue();
    void Notify(int nCode, const char* pData);
    std::string FormatError(int code, const char* file, int line) const;
    int LastErrorCode() const;

    int m_nStatus = 0;
    std::string m_strError;
    std::deque<std::string> m_lstReceived;
    std::string m_strPartial;
    std::deque<std::string> m_lstSend;
    QSocketOwner* m_pOwner = nullptr;
    unsigned m_nNotifyMsg = 0;

    std::unique_ptr<QSslSocket> m_socket;
    std::string m_tlsProblem;
    bool m_startingTls = false;
    unsigned m_events = 0;
    std::chrono::milliseconds m_readTimeout = kDefaultReadTimeout;
    bool m_inConnectCall = false;
    bool m_failedInConnectCall = false;
    bool m_closeHandled = false;
    bool m_closed = false;
    bool m_flushing = false;
};

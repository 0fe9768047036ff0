// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpAlertSender: mails match records to the user over SMTP (no authentication), one exchange
// at a time, as a state machine driven by its socket's notifications on the thread that owns it
// (the UI thread), so that thread is never held while a server is slow. Alerts asked for during
// an exchange wait in a bounded queue. Failures go into the document's error list. The sender
// owns its socket; the document, the signals and the callback belong to the caller and must
// outlive it.

#include "AlertRequest.h"
#include "Socket.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWexDoc;
class MonitorSignals;
class QHostInfo;

class SmtpAlertSender : public QObject, private QSocketOwner {
    Q_OBJECT

public:
    static constexpr int kSmtpPort = 25;
    static constexpr std::size_t kMaxQueuedAlerts = 100;
    static constexpr std::chrono::milliseconds kDefaultReplyTimeout{30000};
    // A reply line longer than this (far beyond the 512 bytes SMTP allows) is not waited for:
    // the server is taken as gone, so that it cannot fill the memory with one endless line.
    static constexpr std::size_t kMaxReplyLineBytes = 64 * 1024;

    static constexpr const char* kHostUnreachable =
        "SMTP Host is unreacheable, can't send email alert.";
    static constexpr const char* kAddressRejected =
        "This SMTP server rejects the entered email TO or FROM address, can't send email alert.";
    static constexpr const char* kDataRefused =
        "This SMTP server refused to take the text of the email alert, can't send email alert.";
    static constexpr const char* kMessageRefused =
        "This SMTP server did not accept the text of the email alert, can't send email alert.";
    static constexpr const char* kSettingsMissing =
        "The SMTP server, the email FROM address or the email TO address is not set up, can't "
        "send email alert.";
    static constexpr const char* kTooManyAlerts =
        "Too many email alerts are waiting to be sent, one email alert was dropped.";

    // errorsChanged runs on the sender's thread after each error entry it recorded.
    SmtpAlertSender(CWexDoc& doc, MonitorSignals& monitorSignals,
                    std::function<void()> errorsChanged, QObject* parent = nullptr);
    ~SmtpAlertSender() override;

    // Handler of WM_SEND_ALERT, on the sender's thread: mails the request's record through its
    // server, FROM and TO, or queues the request behind the exchange in progress. Returns at
    // once; the alert-done event is set when the alert's exchange has ended.
    void OnSendAlert(AlertRequest request);
    // An exchange runs or alerts wait (finished() follows once this turns false).
    bool IsBusy() const;
    int QueuedAlerts() const { return static_cast<int>(m_queue.size()); }
    // Ends the exchange in progress at once, forgets the waiting alerts and refuses new ones
    // (each refused alert only sets the alert-done event); sets the event so a waiting worker
    // goes on. For closing down: call before joining the worker.
    void Shutdown();
    // How long each server reply (and the connection) may take; 30 s unless set.
    void SetReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

    struct ServerAddress {
        std::string host;
        int port = kSmtpPort;
        bool valid = false;
    };
    // "host", "host:port", "[v6-literal]:port" or a bare v6 literal; port 25 unless given.
    static ServerAddress ParseServer(const std::string& entry);
    // The line that ends a reply: its three-digit code is not followed by "-".
    static bool IsLastReplyLine(const std::string& line);

Q_SIGNALS:
    // The sender has become idle: no exchange runs and no alert waits.
    void finished();

private:
    enum class Step {
        Idle,
        Resolving,
        Connecting,
        Greeting,
        Helo,
        MailFrom,
        RcptTo,
        Data,
        Message,
        Quit
    };

    void OnSocketNotify(int nCode, const char* pData) override;
    void OnSmtpSocket(int nCode, const char* pData);
    void StartAlert(AlertRequest request);
    void OnHostLookedUp(const QHostInfo& info);
    void ConnectNext();
    void OnConnectFailed();
    void PumpReplies();
    void DropOverlongReply();
    void OnReply(const std::string& reply);
    void SendCommand(const std::string& command, Step next);
    void Quit(const char* outcome);
    void OnReplyTimeout();
    void FinishAlert(const std::string& outcome, bool bSetDoneEvent);
    void RetireSocket();
    void RunNext();
    void Record(const std::string& text);
    bool IsReplyStep() const;

    CWexDoc& m_doc;
    MonitorSignals& m_signals;
    std::function<void()> m_errorsChanged;

    std::unique_ptr<QSocket> m_pSmtpSocket;
    // Sockets whose exchange ended, kept until control is back in the event loop: a socket is
    // never destroyed inside one of its own notifications.
    std::vector<std::unique_ptr<QSocket>> m_retiredSockets;
    std::deque<AlertRequest> m_queue;
    Step m_step = Step::Idle;
    QTimer m_replyTimer;
    std::chrono::milliseconds m_replyTimeout = kDefaultReplyTimeout;

    // The alert in progress.
    AlertRequest m_request;
    std::string m_strFromUser;
    std::string m_strFromDomain;
    std::string m_strFrom;
    std::string m_strTo;
    int m_nPort = kSmtpPort;
    QList<QHostAddress> m_addresses;
    qsizetype m_nNextAddress = 0;
    int m_nLookupId = -1;
    std::string m_strOutcome;
    bool m_bConnectionGone = false;
    bool m_bInConnectCall = false;
    bool m_bFailedInConnectCall = false;
    bool m_bPumping = false;
    bool m_bRunNextPending = false;
    bool m_bShutdown = false;
};

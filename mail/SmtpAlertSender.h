// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpAlertSender: mails match records to the user over SMTP, one exchange at a time, as a state
// machine driven by its socket's notifications on the thread that owns it (the UI thread), so
// that thread is never held while a server is slow. With no security and no login it speaks
// the historic HELO exchange; otherwise EHLO, STARTTLS or TLS on connect (certificate and host
// name verified), and AUTH PLAIN or LOGIN (never in the clear unless the user chose no
// security). Alerts asked for during
// an exchange wait, as copies, in a bounded queue. Every alert that ends sets the alert-done
// event; each failure leaves one entry in the document's error list that names the step and the
// server's reply. The sender owns its socket; the document, the signals and the callback belong
// to the caller and must outlive it.

#include "mail/AlertOutcome.h"
#include "mail/AlertRequest.h"
#include "mail/PasswordSource.h"
#include "mail/SecretScrubber.h"
#include "mail/Socket.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CWexDoc;
class MonitorSignals;
class QHostInfo;
class SmtpTranscript;

class SmtpAlertSender : public QObject, private QSocketOwner {
    Q_OBJECT

public:
    static constexpr int kSmtpPort = 25;
    static constexpr std::size_t kMaxQueuedAlerts = 100;
    static constexpr std::chrono::milliseconds kDefaultReplyTimeout{30000};
    // A reply line longer than this (far beyond the 512 bytes SMTP allows) is not waited for:
    // the server is taken as gone, so that it cannot fill the memory with one endless line.
    static constexpr std::size_t kMaxReplyLineBytes = 64 * 1024;
    // Of a reply, this many lines and this many bytes of each are kept (the rest is read and
    // dropped), and this much of it goes into an error entry.
    static constexpr std::size_t kKeptReplyLines = 100;
    static constexpr std::size_t kKeptReplyLineBytes = 512;
    static constexpr std::size_t kShownReplyBytes = 300;

    static constexpr const char* kHostUnreachable =
        "SMTP Host is unreacheable, can't send email alert.";
    static constexpr const char* kTryLater =
        "This SMTP server asked to try again later, the email alert will be tried again.";
    static constexpr const char* kTryLaterNotRetried =
        "This SMTP server asked to try again later, can't send email alert.";
    static constexpr const char* kNoAnswer =
        "The SMTP server did not answer, can't send email alert.";
    static constexpr const char* kGreetingRefused =
        "This SMTP server refused the greeting (HELO or EHLO), can't send email alert.";
    static constexpr const char* kStartTlsRequired =
        "This SMTP server takes email only over a secure connection: choose STARTTLS or TLS in "
        "the email settings, can't send email alert.";
    static constexpr const char* kLoginRequired =
        "This SMTP server takes email only from a logged-in user: set up the login in the email "
        "settings, can't send email alert.";
    static constexpr const char* kUnexpectedReply =
        "This SMTP server gave a reply that does not fit the command, can't send email alert.";
    // Only a refusal of MAIL FROM or RCPT TO (a 5xx) says this.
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
    static constexpr const char* kAddressUnusable =
        "The email FROM or TO address is not a plain address, can't send email alert.";
    static constexpr const char* kDroppedAtExit =
        "The program closed before this email alert went out, can't send email alert.";
    // The entry of an alert that the program's closing kept from going out.
    static std::string DroppedAtExitEntry(const std::string& record, const std::string& word);
    static constexpr const char* kStartTlsNotOffered =
        "This SMTP server does not offer STARTTLS, can't send email alert.";
    static constexpr const char* kTlsFailed =
        "No secure connection to the SMTP server could be made, can't send email alert.";
    static constexpr const char* kCertificateUntrusted =
        "The SMTP server's certificate is not trusted, can't send email alert.";
    static constexpr const char* kLoginRefused =
        "The SMTP server did not accept the user name or password, can't send email alert.";
    // Not an entry: what an alert's outcome says when its login was refused before in this run.
    static constexpr const char* kLoginRefusedBefore =
        "The SMTP server refused this login before; it is not tried again until the email "
        "settings change or the next run.";
    static constexpr const char* kLoginFailed =
        "The SMTP login could not be made, can't send email alert.";
    static constexpr const char* kPasswordMissing =
        "The password of the SMTP login could not be read, can't send email alert.";
    static constexpr const char* kSmtpSettingsUnusable =
        "The email security settings in preferences.conf cannot be read, can't send email alert.";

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
    // Ends the exchange in progress at once, forgets the waiting alerts and refuses new ones,
    // leaving one error entry for each alert so dropped; sets the event so a waiting worker
    // goes on. For closing down: call before joining the worker.
    void Shutdown();
    // How long each server reply (and the connection) may take; 30 s unless set.
    void SetReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }
    // Tests only: every wait lasts this share of its time (the texts still name the full time),
    // so a test can see the real bounds at work without waiting for them.
    void SetTimeScale(double scale) { m_timeScale = scale; }
    // Where the login's password comes from; without one a login fails with an entry.
    void SetPasswordSource(std::unique_ptr<PasswordSource> source) {
        m_passwordSource = std::move(source);
    }
    // Whoever receives alertEnded() tries a temporary failure again later: the entry of a 4xx
    // then says so. Off unless set.
    void SetRetriedLater(bool retried) { m_retriedLater = retried; }
    // Told the exchange as it happens (nullptr: no one); not owned.
    void SetTranscript(SmtpTranscript* transcript) { m_transcript = transcript; }

    // Forgets the logins that servers refused, so the next alert tries again (a new run).
    void ForgetRefusedLogins() { m_refusedLogins.clear(); }

Q_SIGNALS:
    // The sender has become idle: no exchange runs and no alert waits.
    void finished();
    // An alert has ended, delivered or not: `alertId` is its AlertRequest's. Every alert handed
    // to OnSendAlert ends exactly once, also one dropped at shutdown or from a full queue.
    void alertEnded(quint64 alertId, const AlertOutcome& outcome);

private:
    enum class Step {
        Idle,
        FetchingPassword,
        Resolving,
        Connecting,
        TlsOnConnect, // the handshake before the greeting (TLS on connect)
        Greeting,
        Helo,
        Ehlo,
        StartTls,
        TlsHandshake, // after the STARTTLS reply
        EhloOverTls,
        AuthPlain,
        AuthLogin,
        AuthLoginUser,
        AuthLoginPassword,
        MailFrom,
        RcptTo,
        Data,
        Message,
        Quit
    };

    // Everything about the alert in progress; `m_alert = AlertState{}` starts the next afresh.
    struct AlertState {
        AlertRequest request;
        Step step = Step::Idle;
        std::string password; // wiped once the login is through or the alert ends
        SecretScrubber secrets;
        bool extended = false;
        std::string from;
        std::string fromUser;
        std::string fromDomain;
        std::string to;
        std::string host; // as the server entry names it, for the error entries
        int port = kSmtpPort;
        QList<QHostAddress> addresses;
        qsizetype nextAddress = 0;
        int lookupId = -1;
        bool inConnectCall = false;
        bool failedInConnectCall = false;
        // The lines of the reply being read (each kept up to kKeptReplyLineBytes).
        std::vector<std::string> replyLines;
        bool connectionGone = false;
        bool timedOut = false;
        bool overlong = false; // the exchange was given up over an endless line
        // What went wrong first when a reply did not come, so a later step's entry can say it.
        std::string silence;
        // How the alert ends once QUIT is answered: empty text for delivered.
        std::string outcome;
        AlertOutcome::Kind outcomeKind = AlertOutcome::Kind::Delivered;
        int outcomeCode = 0;
        std::string loginKey; // tells this login from one a server refused before
    };

    void OnSocketNotify(int nCode, const char* pData) override;
    void OnSmtpSocket(int nCode, const char* pData);
    void OnConnectionStatus(int status);
    void StartAlert(AlertRequest request);
    // The alert's settings, addresses and server entry as usable values, or the entry that
    // says what is wrong with them.
    bool PrepareAlert();
    void OnPasswordFetched(std::optional<std::string> password, const std::string& problem);
    void Resolve();
    void OnHostLookedUp(const QHostInfo& info);
    void ConnectNext();
    void OnConnectFailed();
    void OnTlsUp();
    void OnTlsFailed();
    void PumpReplies();
    void DropOverlongReply();
    // One handler for each step that waits for a reply.
    void OnReply(const std::vector<std::string>& lines);
    void OnGreeting();
    void OnHeloReply(const std::vector<std::string>& lines);
    void OnEhloReply(const std::vector<std::string>& lines);
    void OnStartTlsReply(const std::vector<std::string>& lines);
    void OnEhloOverTlsReply(const std::vector<std::string>& lines);
    void OnAuthReply(const std::vector<std::string>& lines);
    void OnMailFromReply(const std::vector<std::string>& lines);
    void OnRcptToReply(const std::vector<std::string>& lines);
    void OnDataReply(const std::vector<std::string>& lines);
    void OnMessageReply(const std::vector<std::string>& lines);
    // After the last EHLO: the login if one is set, else MAIL FROM.
    void AfterEhlo(const std::vector<std::string>& lines);
    void SendMailFrom();
    void Note(const std::string& text);
    // `shown` is what the transcript sees instead of the command, when it holds a secret.
    void SendCommand(const std::string& command, Step next, const std::string& shown = {});
    // Sends QUIT after a reply that ends the alert unsent: the entry and the kind of failure
    // follow from the reply's code and the step.
    void Refuse(const std::vector<std::string>& reply);
    void QuitWithDetail(const char* outcome, const std::string& detail, AlertOutcome::Kind kind,
                        int replyCode = 0);
    void OnReplyTimeout();
    void StartTimer();
    // What the server said (or did not say) at the current step, for an error entry.
    std::string DescribeReply(const std::vector<std::string>& lines) const;
    std::string DescribeTimeout() const;
    static const char* StepName(Step step);
    bool IsReplyStep() const;
    bool IsAuthStep() const;
    void FinishAlert(const std::string& outcome, AlertOutcome::Kind kind, int replyCode = 0);
    // Ends the alert without an entry of its own: its login was refused before.
    void FinishRefusedLogin();
    void Drop(const AlertRequest& request, const std::string& entry);
    void RetireSocket();
    void RunNext();
    void Record(const std::string& text);

    CWexDoc& m_doc;
    MonitorSignals& m_signals;
    std::function<void()> m_errorsChanged;

    std::unique_ptr<QSocket> m_pSmtpSocket;
    // Sockets whose exchange ended, kept until control is back in the event loop: a socket is
    // never destroyed inside one of its own notifications.
    std::vector<std::unique_ptr<QSocket>> m_retiredSockets;
    std::deque<AlertRequest> m_queue;
    AlertState m_alert;
    unsigned m_alertSerial = 0; // tells a late password callback from the current alert's
    QTimer m_replyTimer;
    std::chrono::milliseconds m_replyTimeout = kDefaultReplyTimeout;
    double m_timeScale = 1.0;
    std::unique_ptr<PasswordSource> m_passwordSource;
    SmtpTranscript* m_transcript = nullptr;
    bool m_retriedLater = false;
    // The logins (server, security, user and a salted hash of the password) that a server
    // refused in this run: the sender does not try them again, so that a wrong password is
    // not tried once per record until the provider locks the account.
    std::set<std::string> m_refusedLogins;
    std::string m_loginSalt;
    bool m_pumping = false;
    bool m_runNextPending = false;
    bool m_shutdown = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// TestEmail: one message sent through email settings as they stand (the dialog's, as typed, or
// tarvolk-cli's), for the test button and `tarvolk-cli --test-email`. It runs its own sender,
// document and signals, so nothing reaches the run's error list; the transcript observer sees
// the exchange as it happens, and finished() brings a verdict: "Sent", or what failed and what
// to check. On the thread that owns it (the UI thread); the transcript must outlive it.

#include "core/MonitorSignals.h"
#include "core/WexDoc.h"
#include "mail/AlertOutcome.h"
#include "mail/AlertRequest.h"
#include "mail/PasswordSource.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class SmtpAlertSender;
class SmtpTranscript;

class TestEmail : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kRecord =
        "Test email from Tarvolk: email alerts reach you at this address.";
    static constexpr const char* kSubject = "Test email from Tarvolk";

    explicit TestEmail(QObject* parent = nullptr);
    ~TestEmail() override;

    // Server, FROM, TO and the security settings; the record is the test text.
    void Start(const std::string& server, const std::string& from, const std::string& to,
               const SmtpSettings& smtp, std::unique_ptr<PasswordSource> passwords,
               SmtpTranscript* transcript);
    bool IsRunning() const;
    void SetReplyTimeout(std::chrono::milliseconds timeout);

    bool WasSent() const { return m_sent; }
    // "Sent", or the error entry followed by what to check.
    const std::string& Verdict() const { return m_verdict; }
    // What to check for an error entry of the sender, or empty.
    static std::string Advice(const std::string& error);

Q_SIGNALS:
    void finished();

private:
    void OnSenderFinished();
    void OnAlertEnded(const AlertOutcome& outcome);

    CWexDoc m_doc;
    MonitorSignals m_signals;
    std::unique_ptr<SmtpAlertSender> m_sender;
    bool m_running = false;
    bool m_sent = false;
    std::string m_verdict;
    std::optional<AlertOutcome> m_outcome;
};

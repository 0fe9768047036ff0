// SPDX-License-Identifier: Apache-2.0
#pragma once
// Mail as an alert channel: each alert is copied with the run's mail settings (AlertRequest)
// and handed to the SMTP alert sender, which the channel owns. It takes the historic hand-over:
// the session gives it an alert while the worker waits for the alert-done event, which the
// sender sets once that alert's exchange has ended. Main thread only; the document and the
// signals belong to the session and outlive the channel.

#include "mail/SmtpSettings.h"
#include "session/AlertChannel.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>

class CWexDoc;
class MonitorSignals;
class SmtpAlertSender;
struct AlertRequest;

class MailChannel : public AlertChannel {
public:
    // `errorsChanged` runs after each entry the sender recorded, `idle` when it has become idle.
    MailChannel(CWexDoc& doc, MonitorSignals& signals, std::function<void()> errorsChanged,
                std::function<void()> idle);
    ~MailChannel() override;

    // The mail security of the run that starts (with the front end's options over it); a login
    // that a server refused in the last run is tried again.
    void SetRunSettings(const SmtpSettings& smtp);
    SmtpAlertSender& Sender() { return *m_sender; }
    // The alert with the server, FROM and TO entries and the run's security as they are now.
    AlertRequest RequestFor(const Alert& alert) const;

    std::string Name() const override { return "email"; }
    std::string LoginKey() const override;
    bool RecordsOwnErrors() const override { return true; }
    Route GetRoute() const override { return Route::HandOver; }
    void Send(const Alert& alert, Done done) override;
    bool IsBusy() const override;
    void Shutdown() override;

private:
    std::unique_ptr<SmtpAlertSender> m_sender;
    SmtpSettings m_smtp;
    quint64 m_lastAlertId = 0;
    std::map<quint64, Done> m_waiting; // by alert id, until the sender says how it ended
    bool m_shutdown = false;
};

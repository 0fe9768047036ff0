// SPDX-License-Identifier: Apache-2.0
#include "session/MailChannel.h"

#include "mail/AlertRequest.h"
#include "mail/SmtpAlertSender.h"

#include <QObject>

#include <utility>

// Ties the sender's signals to the channel: alertEnded finds the waiting `done` by alert id,
// finished runs `idle`. The sender is the context of both connections, so they end with it.
MailChannel::MailChannel(CWexDoc& doc, MonitorSignals& signals, std::function<void()> errorsChanged,
                         std::function<void()> idle)
    : m_sender(std::make_unique<SmtpAlertSender>(doc, signals, std::move(errorsChanged))) {
    QObject::connect(m_sender.get(), &SmtpAlertSender::finished, m_sender.get(),
                     [idle = std::move(idle)] {
                         if (idle)
                             idle();
                     });
    QObject::connect(m_sender.get(), &SmtpAlertSender::alertEnded, m_sender.get(),
                     [this](quint64 alertId, const AlertOutcome& outcome) {
                         const auto it = m_waiting.find(alertId);
                         if (it == m_waiting.end())
                             return;
                         // Moved out and erased first, so `done` runs once and may itself call
                         // Send.
                         const Done done = std::move(it->second);
                         m_waiting.erase(it);
                         if (done && !m_shutdown)
                             done(outcome);
                     });
}

MailChannel::~MailChannel() = default;

void MailChannel::SetRunSettings(const SmtpSettings& smtp) {
    m_smtp = smtp;
    m_sender->ForgetRefusedLogins();
}

AlertRequest MailChannel::RequestFor(const Alert& alert) const {
    AlertRequest request =
        AlertRequest::ForRecord(alert.recordIndex, alert.record, alert.word, m_smtp);
    request.wordIndex = alert.wordIndex;
    return request;
}

// Built from server, security, port and user, so changing one of them gives another key; the blank
// alert serves only to obtain the server.
std::string MailChannel::LoginKey() const {
    const AlertRequest request = RequestFor({});
    return "email " + request.server + " " + SmtpSettings::SecurityName(m_smtp.security) + " " +
           std::to_string(m_smtp.port) + " " + m_smtp.user;
}

void MailChannel::Send(const Alert& alert, Done done) {
    // The sender leaves each failure's entry itself, and sets the alert-done event.
    AlertRequest request = RequestFor(alert);
    // Ids start at 1 and are not reused. The entry must be in m_waiting before the sender gets the
    // request, or an end reported at once would find nobody.
    request.alertId = ++m_lastAlertId;
    m_waiting.emplace(request.alertId, std::move(done));
    m_sender->OnSendAlert(std::move(request));
}

bool MailChannel::IsBusy() const {
    return m_sender->IsBusy();
}

void MailChannel::Shutdown() {
    // Set first, so that an alert the sender ends while shutting down no longer reaches its
    // `done`.
    m_shutdown = true;
    m_sender->Shutdown();
    m_waiting.clear();
}

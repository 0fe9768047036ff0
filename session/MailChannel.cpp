// SPDX-License-Identifier: Apache-2.0
#include "MailChannel.h"

#include "AlertRequest.h"
#include "SettingsStore.h"
#include "SmtpAlertSender.h"

#include <QObject>

#include <utility>

MailChannel::MailChannel(CWexDoc& doc, MonitorSignals& signals,
                         std::function<void()> errorsChanged, std::function<void()> idle)
    : m_sender(std::make_unique<SmtpAlertSender>(doc, signals, std::move(errorsChanged))) {
    QObject::connect(m_sender.get(), &SmtpAlertSender::finished, m_sender.get(),
                     [idle = std::move(idle)] {
                         if (idle)
                             idle();
                     });
}

MailChannel::~MailChannel() = default;

AlertRequest MailChannel::RequestFor(const Alert& alert) const {
    AlertRequest request;
    request.recordIndex = alert.recordIndex;
    request.record = alert.record;
    request.word = alert.word;
    request.smtp = m_smtp;
    request.settingsComplete = g_emailSettings.GetCount() > EMAIL_TO;
    if (request.settingsComplete) {
        request.server = g_emailSettings.GetAt(EMAIL_SMTP_SERVER);
        request.from = g_emailSettings.GetAt(EMAIL_FROM);
        request.to = g_emailSettings.GetAt(EMAIL_TO);
    }
    return request;
}

void MailChannel::Send(const Alert& alert, Done done) {
    // The sender leaves each failure's entry itself, and sets the alert-done event.
    (void)done;
    m_sender->OnSendAlert(RequestFor(alert));
}

bool MailChannel::IsBusy() const {
    return m_sender->IsBusy();
}

void MailChannel::Shutdown() {
    m_sender->Shutdown();
}

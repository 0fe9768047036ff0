// SPDX-License-Identifier: Apache-2.0
#include "session/MailChannel.h"

#include "mail/AlertRequest.h"
#include "mail/SmtpAlertSender.h"

#include <QObject>

#include <utility>

MailChannel::MailChannel(CWexDoc& doc, MonitorSignals& signals, std::function<void()> errorsChanged,
                         std::function<void()> idle)
    : m_sender(std::make_unique<SmtpAlertSender>(doc, signals, std::move(errorsChanged))) {
    QObject::connect(m_sender.get(), &SmtpAlertSender::finished, m_sender.get(),
                     [idle = std::move(idle)] {
                         if (idle)
                             idle();
                     });
}

MailChannel::~MailChannel() = default;

AlertRequest MailChannel::RequestFor(const Alert& alert) const {
    return AlertRequest::ForRecord(alert.recordIndex, alert.record, alert.word, m_smtp);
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

// SPDX-License-Identifier: Apache-2.0
#include "session/NotificationChannel.h"

#include "session/DesktopNotifier.h"
#include "session/MonitorSession.h"
#include "session/SessionFrontEnd.h"

#include <utility>

// Passes alerts to a desktop notifier that is made on first use and kept, and turns its answers
// into delivery outcomes. Send goes through Start, so the notifier exists before Notify is called
// on it. Clicks, unavailability and undelivered texts travel back by signals to the front end,
// until the shutdown flag mutes them along with the outcomes. The idle callback is passed on
// regardless of that flag.
NotificationChannel::NotificationChannel(SessionFrontEnd& frontEnd, std::function<void()> idle)
    : m_frontEnd(frontEnd), m_idle(std::move(idle)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// DesktopNotifier type, which the header only forward-declares.
NotificationChannel::~NotificationChannel() = default;

void NotificationChannel::Start() {
    if (!m_notifier) {
        m_notifier = std::make_unique<DesktopNotifier>();
        DesktopNotifier* notifier = m_notifier.get();
        // The notifier is also the context object, so these connections end with it and no lambda
        // runs for a notifier that is gone.
        QObject::connect(notifier, &DesktopNotifier::Clicked, notifier,
                         [this](const QString& site) {
                             if (!m_shutdown)
                                 m_frontEnd.NotificationClicked(site.toStdString());
                         });
        QObject::connect(notifier, &DesktopNotifier::Unavailable, notifier,
                         [this](const QString& why) {
                             if (!m_shutdown)
                                 m_frontEnd.NotificationsUnavailable(why.toStdString());
                         });
        QObject::connect(notifier, &DesktopNotifier::Undelivered, notifier,
                         [this](const QString& summary, const QString& body, const QString& site) {
                             if (!m_shutdown)
                                 m_frontEnd.ShowUndeliveredNotification(
                                     summary.toStdString(), body.toStdString(), site.toStdString());
                         });
        QObject::connect(notifier, &DesktopNotifier::Idle, notifier, [this] {
            if (m_idle)
                m_idle();
        });
    }
    m_notifier->Start();
}

void NotificationChannel::Send(const Alert& alert, Done done) {
    Start();
    m_notifier->Notify(
        alert.gone ? alert.record : alert.word + MonitorSession::kNotificationJoin + alert.site,
        alert.line, m_frontEnd.CanShowNotifiedPage(), alert.site,
        [this, done = std::move(done)](bool shown) {
            // After Shutdown the outcome is swallowed, so a caller must not wait for it; an empty
            // Done is allowed.
            if (m_shutdown || !done)
                return;
            done(shown ? DeliveryOutcome::Delivered()
                       : DeliveryOutcome::Failed(DeliveryOutcome::Kind::PermanentFailure,
                                                 "The desktop did not show the notification."));
        });
}

bool NotificationChannel::IsBusy() const {
    return m_notifier && m_notifier->IsBusy();
}

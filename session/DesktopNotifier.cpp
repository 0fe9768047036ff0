// SPDX-License-Identifier: Apache-2.0
#include "session/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// How long the service may take to answer one call.
constexpr int kCallTimeoutMs = 10000;

// The length is passed explicitly, so text with a NUL byte inside is not cut there.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent), m_bus(QDBusConnection::sessionBus()) {}

// m_started is set before the bus is looked at, so a missing bus is tried and told only once;
// later notifications find the bus unconnected in Queue and fail there one by one.
void DesktopNotifier::Start() {
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        TellUnavailable(QStringLiteral("there is no D-Bus session bus to reach the desktop's "
                                       "notification service (DBUS_SESSION_BUS_ADDRESS)"));
        return;
    }
    // Subscribed before the first notification can go out, so that no click or close is missed.
    m_bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                  QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                  QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
    AskCapabilities();
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::AskCapabilities() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
        QStringLiteral("GetCapabilities"));
    // The watcher is a child of this object, so a notifier destroyed before the answer takes the
    // callback, and the `this` it captures, with it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        w->deleteLater();
        if (reply.isError())
            TellUnavailable(QStringLiteral("the desktop's notification service did not answer "
                                           "(%1)")
                                .arg(reply.error().message()));
        // A service that cannot say is taken to read markup: escaping is then the safe side.
        m_bodyMarkup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
        // Set after an error too, so a service that fails this call still gets the waiting
        // notifications, and later ones skip the queue. m_bodyMarkup must be settled before the
        // loop below, because Send reads it for the body.
        m_capabilitiesKnown = true;
        const std::vector<Waiting> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (const Waiting& notification : waiting)
            Send(notification);
    });
}

void DesktopNotifier::Notify(const std::string& summary, const std::string& body, bool clickable,
                             const std::string& tag, std::function<void(bool shown)> answered) {
    Queue(
        {FromUtf8(summary), FromUtf8(body), clickable, FromUtf8(tag), std::move(answered), false});
}

void DesktopNotifier::NotifyAlarm(const std::string& summary, const std::string& body,
                                  const std::string& tag) {
    Queue({FromUtf8(summary), FromUtf8(body), true, FromUtf8(tag), {}, true});
}

// The one way in for both kinds of notification. It ends in one of three ways: failed at once
// without a bus, kept in m_waiting until AskCapabilities has its answer, or sent.
void DesktopNotifier::Queue(Waiting notification) {
    Start();
    if (!m_bus.isConnected()) {
        // Runs before Notify returns, and m_pending is not touched, so this path emits no Idle.
        Q_EMIT Undelivered(notification.summary, notification.body, notification.tag);
        if (notification.answered)
            notification.answered(false);
        return;
    }
    // Counted before the capabilities are known, so IsBusy covers waiting notifications too. Two
    // asked for early make it 2; each answer to Send takes one off, and Idle follows the second.
    ++m_pending;
    if (!m_capabilitiesKnown) {
        m_waiting.push_back(std::move(notification));
        return;
    }
    Send(notification);
}

// Closes by the ids that Send stored. The replies are not watched and m_pending does not change;
// the m_tags entries go when the service reports each one closed.
void DesktopNotifier::CloseAlarms() {
    for (const auto& [id, tag] : m_alarms) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
            QStringLiteral("CloseNotification"));
        call << id;
        m_bus.asyncCall(call, kCallTimeoutMs);
    }
    m_alarms.clear();
}

void DesktopNotifier::Send(const Waiting& notification) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    // Pairs of key and label: the key is what comes back in OnActionInvoked, the label what the
    // user reads. An alarm sends default, Show, acknowledge, Acknowledge; without either flag the
    // list is empty.
    QStringList actions;
    if (notification.clickable)
        actions << QStringLiteral("default") << QStringLiteral("Show");
    if (notification.alarm)
        actions << QStringLiteral("acknowledge") << QStringLiteral("Acknowledge");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(TARVOLK_APP_ID));
    // The summary is plain text to every service; the body only where markup is not read.
    const QString body = m_bodyMarkup ? notification.body.toHtmlEscaped() : notification.body;
    // The argument order and D-Bus types must match the service's Notify method, hence the
    // explicit uint. The 0 asks for a new notification instead of replacing one, and -1 leaves the
    // time on screen to the service.
    call << QStringLiteral("Tarvolk") << uint(0) << QStringLiteral("tarvolk")
         << notification.summary << body << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    // The notification is captured by value: the caller's object is gone by the time the service
    // answers.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    // Unavailable is told for the first failure only, while Undelivered goes out
                    // for each notification that failed.
                    TellUnavailable(QStringLiteral("the desktop's notification service did not "
                                                   "answer (%1)")
                                        .arg(reply.error().message()));
                    Q_EMIT Undelivered(notification.summary, notification.body, notification.tag);
                } else if (notification.clickable) {
                    // The service assigns the id, so it can be stored only now. Notifications that
                    // are not clickable are left out, and OnActionInvoked then ignores them.
                    m_tags[reply.value()] = notification.tag;
                    if (notification.alarm)
                        m_alarms[reply.value()] = notification.tag;
                }
                // The callback runs before the count drops, so IsBusy is still true inside it and
                // Idle comes last.
                if (notification.answered)
                    notification.answered(!reply.isError());
                Answered();
            });
}

// The entry stays in m_tags after an action; only OnNotificationClosed removes it.
void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto it = m_tags.find(id);
    if (it == m_tags.end())
        return; // another program's notification, or not one to click
    if (action == QLatin1String("default"))
        Q_EMIT Clicked(it->second);
    else if (action == QLatin1String("acknowledge"))
        Q_EMIT Acknowledged(it->second);
}

// The signal also comes for other programs' notifications; erasing an id that is not in the maps
// does nothing.
void DesktopNotifier::OnNotificationClosed(uint id, uint) {
    m_tags.erase(id);
    m_alarms.erase(id);
}

void DesktopNotifier::Answered() {
    if (--m_pending == 0)
        Q_EMIT Idle();
}

void DesktopNotifier::TellUnavailable(const QString& why) {
    if (m_toldUnavailable)
        return;
    m_toldUnavailable = true;
    Q_EMIT Unavailable(why);
}

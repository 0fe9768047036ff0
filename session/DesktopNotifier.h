// SPDX-License-Identifier: Apache-2.0
#pragma once
// Desktop notifications through the freedesktop Notifications service on the D-Bus session bus
// (org.freedesktop.Notifications), for both programs. Calls never block: a notification goes
// out once the service's capabilities are known, and the service's answers come back on the
// main thread's event loop. The body is text from web pages: it is escaped wherever the service
// would read markup in it. Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The names the service is reached by; tests start a stand-in under them.
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // Reaches for the service (once): asks what it can do, and says Unavailable at once when
    // there is no bus or no service. Notify starts it too.
    void Start();

    // Shows one notification. With `clickable`, clicking it (its default action) comes back as
    // Clicked with `tag`. `answered`, when given, hears once whether the desktop showed it.
    void Notify(const std::string& summary, const std::string& body, bool clickable,
                const std::string& tag, std::function<void(bool shown)> answered = {});
    // An alarm: like Notify, clickable, with an Acknowledge action that comes back as
    // Acknowledged with `tag`.
    void NotifyAlarm(const std::string& summary, const std::string& body, const std::string& tag);
    // Takes the alarms shown from the screen (once acknowledged elsewhere).
    void CloseAlarms();
    // Notifications asked for that the service has not answered yet (Idle when none is left).
    bool IsBusy() const { return m_pending > 0; }

Q_SIGNALS:
    void Clicked(const QString& tag);
    void Acknowledged(const QString& tag);
    // Notifications cannot be shown; said once, the first time it shows.
    void Unavailable(const QString& why);
    // This notification could not be shown (no bus, or the service refused it), for a front end
    // that has a way of its own to show it.
    void Undelivered(const QString& summary, const QString& body, const QString& tag);
    void Idle();

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct Waiting {
        QString summary;
        QString body;
        bool clickable;
        QString tag;
        std::function<void(bool)> answered;
        bool alarm = false;
    };

    // Shows it now, or once the capabilities are known.
    void Queue(Waiting notification);
    void AskCapabilities();
    void Send(const Waiting& notification);
    void TellUnavailable(const QString& why);
    void Answered();

    QDBusConnection m_bus;
    bool m_started = false;
    bool m_capabilitiesKnown = false;
    bool m_bodyMarkup = false;
    bool m_toldUnavailable = false;
    int m_pending = 0;                // asked for, not answered yet
    std::vector<Waiting> m_waiting;   // until the capabilities are known
    std::map<uint, QString> m_tags;   // clickable notifications still on screen
    std::map<uint, QString> m_alarms; // alarms still on screen
};

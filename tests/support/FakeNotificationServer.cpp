// SPDX-License-Identifier: Apache-2.0
// A stand-in for the desktop's notification service, for tests on a private session bus
// (dbus-run-session): it owns org.freedesktop.Notifications, answers GetCapabilities with the
// list it is given, writes each Notify it receives as one line to its log, and, asked to,
// "clicks" each notification that offers the default action. Prints "ready" once the name is
// its own.
//   tarvolk_fake_notifications --log FILE [--caps body,body-markup,actions] [--click]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

// Qt's D-Bus binding turns calls from the bus into calls of the public slots, and the emitted
// signals into bus signals, under the interface name given in Q_CLASSINFO. main reads the options,
// exports the object and claims the name, then runs the event loop, which delivers the calls and
// fires the delayed clicks. A click therefore comes after the Notify that caused it has returned,
// and carries the id that call handed out.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotifications(QString log, QStringList capabilities, bool click)
        : m_log(std::move(log)), m_capabilities(std::move(capabilities)), m_click(click) {}

public Q_SLOTS:
    QStringList GetCapabilities() { return m_capabilities; }

    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        (void)replacesId;
        (void)expireTimeout;
        // Ids start at 1, as 0 is not a valid id in the protocol. A request to replace a
        // notification gets a new id too.
        const uint id = ++m_lastId;
        // One line a call: the fields tab-separated, a tab or line end in them escaped.
        const auto field = [](QString text) {
            // Backslashes go first; done last, the step would double the one just put in for a
            // tab, and \t would become \\t.
            return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('\t'), QLatin1String("\\t"))
                .replace(QLatin1Char('\n'), QLatin1String("\\n"));
        };
        // Seven columns, with the actions as one comma-joined column of keys and labels; without a
        // desktop-entry hint the last column is empty.
        const QString line = QStringList{QString::number(id),
                                         field(appName),
                                         field(appIcon),
                                         field(summary),
                                         field(body),
                                         actions.join(QLatin1Char(',')),
                                         hints.value(QStringLiteral("desktop-entry")).toString()}
                                 .join(QLatin1Char('\t')) +
                             QLatin1Char('\n');
        // Opened and closed within each call, so the line is written out before the caller gets
        // its reply.
        QFile file(m_log);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8());
        // The delay lets the reply with the id go out before the signals that refer to it.
        if (m_click && actions.contains(QStringLiteral("default")))
            QTimer::singleShot(50, this, [this, id] {
                Q_EMIT ActionInvoked(id, QStringLiteral("default"));
                // Reason 2 means dismissed by the user; CloseNotification below sends 3, closed by
                // a call.
                Q_EMIT NotificationClosed(id, 2);
            });
        return id;
    }

    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

    // Qt sends non-const reference parameters back as further results, so the reply holds four
    // strings, the returned name first.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_log;
    QStringList m_capabilities;
    bool m_click;
    uint m_lastId = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString log;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("actions")};
    bool click = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that lacks its value is ignored, as is an unknown one; without a log the start
        // then fails below.
        if (args[i] == QLatin1String("--log") && i + 1 < args.size())
            log = args[++i];
        else if (args[i] == QLatin1String("--caps") && i + 1 < args.size())
            capabilities = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (args[i] == QLatin1String("--click"))
            click = true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeNotifications service(log, capabilities, click);
    // The object is exported before the name is claimed, so a client that sees the name finds the
    // object already there. Claiming fails if another service owns the name.
    if (log.isEmpty() || !bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "tarvolk_fake_notifications: cannot serve on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    // Standard output to a pipe is buffered, and exec does not return while serving: without the
    // flush a waiting script would not see the line.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeNotificationServer.moc"

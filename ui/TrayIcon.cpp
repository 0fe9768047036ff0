// SPDX-License-Identifier: Apache-2.0
#include "ui/TrayIcon.h"

#include "res/ResourcePaths.h"
#include "ui/Commands.h"
#include "ui/ResourcePicture.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>()) {
    m_startStop = m_menu->addAction(tr("Start"));
    m_startStop->setObjectName(QStringLiteral("tray-start-stop"));
    m_show = m_menu->addAction(tr("Show Window"));
    m_show->setObjectName(QStringLiteral("tray-show"));
    m_menu->addSeparator();
    m_exit = m_menu->addAction(tr("Exit"));
    m_exit->setObjectName(QStringLiteral("tray-exit"));
    connect(m_startStop, &QAction::triggered, this, [this] {
        if (m_running)
            Q_EMIT StopRequested();
        else
            Q_EMIT StartRequested();
    });
    connect(m_show, &QAction::triggered, this, &TrayIcon::ShowRequested);
    connect(m_exit, &QAction::triggered, this, &TrayIcon::ExitRequested);

    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT ShowRequested();
            });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this,
            [this] { Q_EMIT MessageClicked(m_messageTag); });
    SetRunState(false, false);
}

void TrayIcon::ShowMessage(const QString& title, const QString& body, const QString& tag) {
    m_messageTitle = title;
    m_messageTag = tag;
    m_icon->showMessage(title, body, QSystemTrayIcon::Information);
}

// Defined here because destroying the unique_ptr needs the complete QMenu type, which the header
// only forward-declares.
TrayIcon::~TrayIcon() = default;

void TrayIcon::Show() {
    if (m_available.value_or(QSystemTrayIcon::isSystemTrayAvailable()))
        m_icon->show();
}

bool TrayIcon::IsInTray() const {
    // A set m_available overrides both checks. Otherwise both are needed, as isVisible alone stays
    // true when the desktop has no tray.
    return m_available.value_or(m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::SetRunState(bool running, bool stopPending) {
    m_running = running;
    // While idle, stopPending is ignored: (false, true) still gives "Start".
    m_startStop->setText(!running ? tr("Start") : stopPending ? tr("Stop Now") : tr("Stop"));
    // The picture of the start button while idle, the one of the stop button while running.
    m_icon->setIcon(ResourcePicture::Icon(running ? ResourcePaths::ToolbarImage(IMAGE_SEARCH_STOP)
                                                  : QLatin1String(ResourcePaths::kAppIcon)));
    // ToolTip reads m_running, so this must follow its assignment above.
    m_icon->setToolTip(ToolTip());
}

QString TrayIcon::ToolTip() const {
    return m_running ? tr("Tarvolk: monitoring") : tr("Tarvolk: not monitoring");
}

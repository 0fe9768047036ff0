// SPDX-License-Identifier: Apache-2.0
#pragma once
// The program's icon in the desktop's tray (a StatusNotifierItem on current desktops): its
// picture and tip say whether a run is active, and its menu offers Start or Stop, Show Window
// and Exit. It only asks; the main frame, which owns it, does the commands. Where the desktop
// has no tray the icon is not shown, but its menu and actions still exist.

#include <QObject>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent);
    ~TrayIcon() override;

    // Shows the icon where the desktop has a tray.
    void Show();
    // Whether the icon is in the tray (so that a hidden window can be had back from it).
    bool IsInTray() const;
    // Tests stand in for a desktop with (or without) a tray.
    void SetTrayAvailable(std::optional<bool> available) { m_available = available; }

    // Start while idle, Stop while a run is active (Stop Now once a stop is pending).
    void SetRunState(bool running, bool stopPending);

    QMenu* Menu() const { return m_menu.get(); }
    QAction* StartStopAction() const { return m_startStop; }
    QAction* ShowAction() const { return m_show; }
    QAction* ExitAction() const { return m_exit; }
    QString ToolTip() const;

Q_SIGNALS:
    void StartRequested();
    void StopRequested();
    void ShowRequested();
    void ExitRequested();

private:
    std::unique_ptr<QMenu> m_menu;     // a menu has no parent object to own it
    QSystemTrayIcon* m_icon = nullptr; // owned through Qt's parent links
    QAction* m_startStop = nullptr;
    QAction* m_show = nullptr;
    QAction* m_exit = nullptr;
    bool m_running = false;
    std::optional<bool> m_available;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The program's one top-level window: the menu, the six-button toolbar, the status line with its
// progress bar and the three stacked panes (results, errors, match page), and beside them the
// tray icon, the site status pane (hidden until asked for) and the History dialog. The frame
// owns the actions and the panes; every toolbar action goes straight to the status view's
// slots. The document is owned by whoever makes the frame and must outlive it.

#include "engine/run/AlertRule.h"
#include "engine/run/MatchMode.h"
#include "ui/Commands.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Alarm;
class CWexDoc;
struct Alert;
class CScrollDisplay;
class CErrorsScrollDisplay;
class HelpBrowserWindow;
class CHtmlDisplay;
class CProgressStatusBar;
class QAction;
class QUrl;
class PaneSplitter;
class SiteStatusView;
class TrayIcon;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CWexDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CScrollDisplay& StatusView() const { return *m_status; }
    CErrorsScrollDisplay& ErrorsView() const { return *m_errors; }
    CHtmlDisplay& HtmlView() const { return *m_html; }
    CProgressStatusBar& ProgressBar() const { return *m_progressBar; }
    PaneSplitter& Splitter() const { return *m_splitter; }
    QToolBar& ToolBar() const { return *m_toolBar; }
    TrayIcon& Tray() const { return *m_tray; }
    SiteStatusView& SiteStatus() const { return *m_siteStatus; }

    // The action of a command id (every id of Commands.h but ID_HELP_WITH).
    QAction* Action(int commandId) const;
    void SetCommandEnabled(int commandId, bool enabled);

    // Lays out the six toolbar slots: slot 0 offers stop while running and start otherwise,
    // slot 5 offers to switch the audible alert off while it is on and on otherwise.
    void RefreshToolbar(bool running, bool audible);
    // Command ids of the toolbar's slots, in order.
    std::vector<int> ToolbarCommands() const;

    void SetStatusText(const QString& text);
    void SetProgress(int percent);

    // A stop waits for the download in progress: the toolbar's Stop is shown pressed, its
    // tip and the tray's menu offer to stop at once. RefreshToolbar for an idle run ends it.
    void SetStopPending(bool pending);
    bool IsStopPending() const { return m_bStopPending; }
    // Brings the window to the front, out of the tray too, and shows the site's page in the
    // match page pane (a clicked notification).
    void ShowSitePage(const QString& address);
    // A site in the desktop's browser (http, https and file addresses only; never as root),
    // else in the match page pane; where the browser engine may not start either, a message
    // names the address.
    void OpenSite(const QString& address);
    // View > History: the kept history of records.
    void OnViewHistory();
    // A new record's alert: sounds the alarm when Options > Alarm Until Acknowledged is on.
    void RaiseAlarm(const Alert& alert);
    Alarm& GetAlarm() const { return *m_alarm; }
    QAction* AcknowledgeAction() const { return m_acknowledge; }
    QAction* TrayAcknowledgeAction() const { return m_trayAcknowledge; }
    // The switch of Options for a key of PreferenceKeys, or null.
    QAction* OptionAction(const std::string& key) const;
    // Sets the Options switches from the preferences the session loaded.
    void SyncOptions();
    // Ends the program: also when closing would hide the window in the tray.
    void Exit();

    // The help page beside the program, or in the installed share folder; empty when neither.
    static QString FindHelpPage(const QString& programDir);
    // Shows a help page: in the desktop's browser (never as root, and only if its handler does
    // not fail), else in a window of the program's own browser; when neither can, a message
    // says where the page is (or that it is missing).
    void ShowHelp(const QString& page);
    // How a page is handed to the desktop's browser (tests stand in for the desktop).
    void SetExternalOpener(std::function<bool(const QUrl&)> opener) {
        m_openExternally = std::move(opener);
    }
    // The Options menu's "Match Mode..." (off while monitoring runs: a run keeps the mode it
    // started with).
    QAction* MatchModeAction() const { return m_matchModeAction; }
    // The window title: the document's, with the match mode after it when that is not source,
    // and the alert rule when that is not once.
    void ShowMatchMode(MatchMode mode);
    void ShowAlertRule(AlertRule rule);
    // The Options menu's "Alert Rule..." (off while monitoring runs, as the match mode).
    QAction* AlertRuleAction() const { return m_alertRuleAction; }
    // How a rule is chosen (tests stand in for the dialog): the rule and the gone switch, or
    // none when cancelled.
    using AlertRuleChoice = std::pair<AlertRule, bool>;
    void
    SetAlertRuleChooser(std::function<std::optional<AlertRuleChoice>(AlertRuleChoice)> chooser) {
        m_chooseAlertRule = std::move(chooser);
    }
    // How a mode is chosen (tests stand in for the dialog): the mode, or none when cancelled.
    void SetMatchModeChooser(std::function<std::optional<MatchMode>(MatchMode)> chooser) {
        m_chooseMatchMode = std::move(chooser);
    }

    // The help window once it has been needed, else null.
    HelpBrowserWindow* HelpWindow() const { return m_helpWindow; }
    // The height the three panes start with: a quarter of the screen.
    static int RowHeight();

    static constexpr int kToolbarImageSize = 64;

Q_SIGNALS:
    void AboutRequested();

public Q_SLOTS:
    void OnHelpWith();
    // Asks for the match mode and saves it in preferences.conf.
    void OnMatchMode();
    // Asks for the alert rule and saves it in preferences.conf.
    void OnAlertRule();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    QAction* MakeAction(int commandId, int image, const QString& text, const QString& tip);
    void CreateTrayAndPanes();
    void BringToFront();
    bool ClosesToTray() const;

    std::map<int, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    CProgressStatusBar* m_progressBar = nullptr;
    PaneSplitter* m_splitter = nullptr;
    CScrollDisplay* m_status = nullptr;
    CErrorsScrollDisplay* m_errors = nullptr;
    CHtmlDisplay* m_html = nullptr;
    HelpBrowserWindow* m_helpWindow = nullptr; // owned through Qt's parent links
    TrayIcon* m_tray = nullptr;
    Alarm* m_alarm = nullptr;             // owned through Qt's parent links
    QAction* m_acknowledge = nullptr;     // View > Acknowledge Alarm
    QAction* m_trayAcknowledge = nullptr; // the same in the tray's menu
    SiteStatusView* m_siteStatus = nullptr;
    std::map<std::string, QAction*> m_options;
    QAction* m_matchModeAction = nullptr; // owned through Qt's parent links
    QAction* m_alertRuleAction = nullptr; // owned through Qt's parent links
    QString m_baseTitle;
    MatchMode m_titleMode = MatchMode::Source;
    AlertRule m_titleRule = AlertRule::Once;
    std::function<std::optional<AlertRuleChoice>(AlertRuleChoice)> m_chooseAlertRule;
    std::function<std::optional<MatchMode>(MatchMode)> m_chooseMatchMode;
    std::function<bool(const QUrl&)> m_openExternally;
    bool m_bStopPending = false;
    bool m_bExiting = false;
};

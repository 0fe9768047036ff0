// SPDX-License-Identifier: Apache-2.0
#include "ui/MainFrame.h"

#include "core/DataDirectory.h"
#include "core/Preferences.h"
#include "core/WexDoc.h"
#include "res/ResourcePaths.h"
#include "session/MonitorSession.h"
#include "ui/Alarm.h"
#include "ui/AlertChannelsDlg.h"
#include "ui/AlertRuleDlg.h"
#include "ui/BrowserEngine.h"
#include "ui/ErrorsScrollDisplay.h"
#include "ui/ExternalBrowser.h"
#include "ui/HelpBrowserWindow.h"
#include "ui/HistoryDlg.h"
#include "ui/HtmlDisplay.h"
#include "ui/MatchModeDlg.h"
#include "ui/PaneSplitter.h"
#include "ui/ProgressStatusBar.h"
#include "ui/ResourcePicture.h"
#include "ui/ScrollDisplay.h"
#include "ui/SiteStatusView.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdlib>

// Builds the main window and ties its parts together: toolbar commands kept by id in m_actions,
// menus, three panes in a splitter, a dock, the tray icon and the alarm. The toolbar commands go
// to the status pane, whose session also holds the preferences and the history that the frame
// reads. RefreshToolbar and SetStopPending keep the buttons, the tray and the menu entries barred
// during a run in line with the state they are told. The order of construction matters, because
// later steps use actions, menus and panes without checking for null. On the way out the status
// pane is shut down before the panes are destroyed.
CMainFrame::CMainFrame(CWexDoc& doc, QWidget* parent) : QMainWindow(parent) {
    m_baseTitle = QString::fromStdString(doc.GetTitle()) + QStringLiteral(" - Wex");
    {
        // Read straight from the file: the session with its own preferences is reached through
        // m_status, which does not exist yet.
        Preferences preferences;
        preferences.Load();
        ShowMatchMode(MatchModes::FromSetting(preferences.Get(PreferenceKeys::kMatchMode)));
        // Composes the title a second time, now with both the mode and the rule known.
        ShowAlertRule(AlertRules::FromSetting(preferences.Get(PreferenceKeys::kAlertRule)));
    }
    // Screen-sized at the top left before it is maximised, also where no window manager is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowIcon(ResourcePicture::Icon(QLatin1String(ResourcePaths::kAppIcon)));

    // Comes before the toolbar and the connections below: Action() gives null for an id not made
    // yet, and they use its result unchecked.
    CreateActions();
    CreateMenus();

    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps the main window's own popup, which lists toolbars and docks to switch off, from
    // opening here and hiding the toolbar.
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    m_progressBar = new CProgressStatusBar(this);
    setStatusBar(m_progressBar);

    // The panes start a quarter of the screen high each; the last one takes what is left.
    // A browser view in a splitter gets no height unless the sizes are set.
    m_splitter = new PaneSplitter(this);
    m_status = new CScrollDisplay(doc, *this, m_splitter);
    m_errors = new CErrorsScrollDisplay(doc, m_splitter);
    m_html = new CHtmlDisplay(doc, m_splitter);
    // The status pane is made first, so it can be told of the other two only now.
    m_status->SetSiblings(m_errors, m_html);
    m_splitter->addWidget(m_status);
    m_splitter->addWidget(m_errors);
    m_splitter->addWidget(m_html);
    const int row = RowHeight();
    m_splitter->setSizes({row, row, row});
    m_splitter->SetIdealHeights({row, row});
    setCentralWidget(m_splitter);

    connect(Action(ID_SEARCH_START), &QAction::triggered, m_status, &CScrollDisplay::OnSearchStart);
    connect(Action(ID_SEARCH_STOP), &QAction::triggered, m_status, &CScrollDisplay::OnSearchStop);
    connect(Action(ID_ALERT_ON), &QAction::triggered, m_status, &CScrollDisplay::OnAlertOn);
    connect(Action(ID_ALERT_OFF), &QAction::triggered, m_status, &CScrollDisplay::OnAlertOff);
    connect(Action(ID_EDIT_WEBSITES), &QAction::triggered, m_status,
            &CScrollDisplay::OnEditWebSites);
    connect(Action(ID_EDIT_WORDS), &QAction::triggered, m_status, &CScrollDisplay::OnEditWords);
    connect(Action(ID_EDIT_RATE), &QAction::triggered, m_status, &CScrollDisplay::OnEditRate);
    connect(Action(ID_EMAIL_SETUP), &QAction::triggered, m_status, &CScrollDisplay::OnEmailSetup);

    // After the panes, because the handlers made here use m_status, and before RefreshToolbar,
    // which passes the run state to the tray.
    CreateTrayAndPanes();

    // Not running, audible alert on: the state every start of the program begins with.
    RefreshToolbar(false, true);
}

// The tray comes before the alarm, whose entry goes into the tray's menu. The View menu is looked
// up by the object name that CreateMenus gave it, so the two names must stay the same.
void CMainFrame::CreateTrayAndPanes() {
    m_siteStatus = new SiteStatusView(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_siteStatus);
    m_siteStatus->hide();
    if (QMenu* view = findChild<QMenu*>(QStringLiteral("view")))
        view->addAction(m_siteStatus->toggleViewAction());

    m_tray = new TrayIcon(this);
    // Goes through the toolbar's action, so that the tray and the toolbar share one way into the
    // status pane.
    connect(m_tray, &TrayIcon::StartRequested, this,
            [this] { Action(ID_SEARCH_START)->trigger(); });
    connect(m_tray, &TrayIcon::StopRequested, this, [this] { Action(ID_SEARCH_STOP)->trigger(); });
    connect(m_tray, &TrayIcon::ShowRequested, this, &CMainFrame::BringToFront);
    connect(m_tray, &TrayIcon::ExitRequested, this, &CMainFrame::Exit);
    connect(m_tray, &TrayIcon::MessageClicked, this, [this](const QString& site) {
        static_cast<SessionFrontEnd&>(StatusView()).NotificationClicked(site.toStdString());
    });
    m_tray->Show();

    // The alarm, acknowledged in its notification, the tray or the window.
    m_alarm = new Alarm(this);
    m_trayAcknowledge = new QAction(tr("&Acknowledge Alarm"), this);
    // Puts the entry at the top. For an empty menu value(0) is null, and insertAction then
    // appends, which comes to the same.
    m_tray->Menu()->insertAction(m_tray->Menu()->actions().value(0), m_trayAcknowledge);
    m_acknowledge = new QAction(tr("&Acknowledge Alarm"), this);
    m_acknowledge->setObjectName(QStringLiteral("acknowledgeAlarm"));
    if (QMenu* view = findChild<QMenu*>(QStringLiteral("view")))
        view->addAction(m_acknowledge);
    // The window and the tray each have their own entry, both hidden until the alarm rings. Either
    // one acknowledges the same alarm, and RingingChanged then shows or hides the two together.
    for (QAction* acknowledge : {m_acknowledge, m_trayAcknowledge}) {
        acknowledge->setVisible(false);
        connect(acknowledge, &QAction::triggered, m_alarm, &Alarm::Acknowledge);
    }
    connect(m_alarm, &Alarm::RingingChanged, this, [this](bool ringing) {
        m_acknowledge->setVisible(ringing);
        m_trayAcknowledge->setVisible(ringing);
    });
    connect(m_alarm, &Alarm::Escalate, this,
            [this](const Alert& alert) { m_status->Session().Escalate(alert); });
    // Takes the same way as a clicked tray notification, so both open a site alike.
    connect(m_alarm, &Alarm::ShowPage, this, [this](const QString& site) {
        static_cast<SessionFrontEnd&>(StatusView()).NotificationClicked(site.toStdString());
    });
}

// After a close that went through closeEvent this is a further call of Shutdown, so Shutdown has
// to stand being repeated. The panes are children of the window and are deleted after this body
// has run.
CMainFrame::~CMainFrame() {
    // The worker must be gone before the panes it reports to.
    if (m_status)
        m_status->Shutdown();
}

QAction* CMainFrame::MakeAction(int commandId, int image, const QString& text, const QString& tip) {
    auto* action = new QAction(text, this);
    action->setIcon(ResourcePicture::Icon(ResourcePaths::ToolbarImage(image)));
    action->setToolTip(tip);
    // ToolbarCommands reads the id back from this property.
    action->setProperty("commandId", commandId);
    action->setProperty("image", image);
    m_actions[commandId] = action;
    return action;
}

// Start and Stop, like Alert On and Alert Off, exist side by side the whole time; RefreshToolbar
// picks the one of each pair to show. The order on the toolbar is set there as well, not by the
// order here.
void CMainFrame::CreateActions() {
    MakeAction(ID_SEARCH_START, IMAGE_SEARCH_START, tr("Start"),
               QStringLiteral(" Starts monitoring web pages for words or phrases."));
    MakeAction(ID_EDIT_WEBSITES, IMAGE_EDIT_WEBSITES, tr("Web Pages"),
               QStringLiteral(" Edit desired web pages to continuously check for words or "
                              "phrases."));
    MakeAction(ID_EDIT_RATE, IMAGE_EDIT_RATE, tr("Search Rate"),
               QStringLiteral(" Change the rate used to check web pages."));
    MakeAction(ID_EDIT_WORDS, IMAGE_EDIT_WORDS, tr("Words"),
               QStringLiteral(" Edit desired search words or phrases."));
    MakeAction(ID_ALERT_ON, IMAGE_ALERT_ON, tr("Alert On"),
               QStringLiteral(" Turns audible alert on,  to notify you when search words are "
                              "found."));
    MakeAction(ID_SEARCH_STOP, IMAGE_SEARCH_STOP, tr("Stop"),
               QStringLiteral(" Stops monitoring web pages for words or phrases."));
    MakeAction(ID_ALERT_OFF, IMAGE_ALERT_OFF, tr("Alert Off"),
               QStringLiteral(" Turns audible alert off."));
    MakeAction(ID_EMAIL_SETUP, IMAGE_EMAIL_SETUP, tr("Email Setup"),
               QStringLiteral(" Setup to receive email alerts."));
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addSeparator();
    QAction* exit = file->addAction(tr("E&xit"));
    connect(exit, &QAction::triggered, this, &CMainFrame::Exit);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // CreateTrayAndPanes finds the menu by this name to add the dock's switch and the alarm's
    // entry.
    view->setObjectName(QStringLiteral("view"));
    QAction* history = view->addAction(tr("&History..."));
    history->setObjectName(QStringLiteral("history"));
    connect(history, &QAction::triggered, this, &CMainFrame::OnViewHistory);

    QMenu* options = menuBar()->addMenu(tr("&Options"));
    // Each key serves three times: as the preference's name, as the action's object name and as
    // its index in m_options.
    const std::pair<const char*, QString> switches[] = {
        {PreferenceKeys::kNewOnly, tr("Alert Only on Lines &Not Seen Before")},
        {PreferenceKeys::kNotify, tr("&Desktop Notifications")},
        {PreferenceKeys::kCloseToTray, tr("&Close to Tray")},
        {PreferenceKeys::kAlarm, tr("&Alarm Until Acknowledged")},
    };
    for (const auto& [key, text] : switches) {
        QAction* action = options->addAction(text);
        action->setCheckable(true);
        action->setObjectName(QString::fromLatin1(key));
        m_options[key] = action;
        // The key is copied into the handler as a string of its own, since the handler outlives
        // this loop.
        connect(action, &QAction::triggered, this, [this, action, key = std::string(key)](bool on) {
            std::string problem;
            if (!m_status->Session().SetPreferenceFlag(key.c_str(), on, &problem))
                QMessageBox::warning(this, QStringLiteral("Tarvolk"),
                                     tr("The option holds until Tarvolk ends, but %1.")
                                         .arg(QString::fromStdString(problem)));
            action->setChecked(on);
        });
    }
    // Connected after the handler made in the loop, so it runs second, when the preference has
    // been set. Switching the option off also silences an alarm that is ringing now.
    connect(OptionAction(PreferenceKeys::kAlarm), &QAction::triggered, this, [this](bool on) {
        if (!on)
            m_alarm->Acknowledge();
    });
    // The ticks are taken from the session each time the menu opens, so a preference changed by
    // other means shows correctly.
    connect(options, &QMenu::aboutToShow, this, &CMainFrame::SyncOptions);
    options->addSeparator();
    m_matchModeAction = options->addAction(tr("&Match Mode..."));
    m_matchModeAction->setObjectName(QStringLiteral("matchMode"));
    connect(m_matchModeAction, &QAction::triggered, this, &CMainFrame::OnMatchMode);
    m_alertRuleAction = options->addAction(tr("Alert &Rule..."));
    m_alertRuleAction->setObjectName(QStringLiteral("alertRule"));
    connect(m_alertRuleAction, &QAction::triggered, this, &CMainFrame::OnAlertRule);
    QAction* channels = options->addAction(tr("Alert &Channels..."));
    channels->setObjectName(QStringLiteral("alertChannels"));
    connect(channels, &QAction::triggered, this, [this] {
        AlertChannelsDlg dlg(this);
        dlg.exec();
    });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("&About Tarvolk..."));
    connect(about, &QAction::triggered, this, &CMainFrame::AboutRequested);
    QAction* helpWith = help->addAction(tr("Help With Tarvolk"));
    // This entry is not put in m_actions, so Action(ID_HELP_WITH) gives null and SetCommandEnabled
    // has no effect on it.
    helpWith->setProperty("commandId", static_cast<int>(ID_HELP_WITH));
    connect(helpWith, &QAction::triggered, this, &CMainFrame::OnHelpWith);
}

// Null for an id that MakeAction was not called with.
QAction* CMainFrame::Action(int commandId) const {
    const auto it = m_actions.find(commandId);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetCommandEnabled(int commandId, bool enabled) {
    if (QAction* action = Action(commandId))
        action->setEnabled(enabled);
}

// Rebuilds the toolbar for the given state. The first slot is Stop or Start and the last is the
// switch to the opposite sound setting: running with the sound off shows Stop first and Alert On
// last.
void CMainFrame::RefreshToolbar(bool running, bool audible) {
    // The match mode and the alert rule can be changed only between runs. OnMatchMode and
    // OnAlertRule test these same flags, so a direct call is held back too.
    m_matchModeAction->setEnabled(!running);
    m_alertRuleAction->setEnabled(!running);
    // Only takes the actions off the bar; they belong to the window and are added again below.
    m_toolBar->clear();
    const int slotIds[] = {
        running ? ID_SEARCH_STOP : ID_SEARCH_START,
        ID_EDIT_WEBSITES,
        ID_EDIT_WORDS,
        ID_EDIT_RATE,
        ID_EMAIL_SETUP,
        audible ? ID_ALERT_OFF : ID_ALERT_ON,
    };
    for (const int id : slotIds) {
        QAction* action = Action(id);
        m_toolBar->addAction(action);
        // Raised buttons, as the toolbar has always had.
        if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
            button->setAutoRaise(false);
    }
    // Idle again: no stop waits any more.
    if (!running && m_bStopPending)
        SetStopPending(false);
    // Comes after the bar is filled and a leftover pending stop is dropped, so the tray is given
    // the final state.
    m_tray->SetRunState(running, m_bStopPending);
}

// The ids from left to right. When idle with the sound on these are Start, Web Pages, Words,
// Search Rate, Email Setup and Alert Off.
std::vector<int> CMainFrame::ToolbarCommands() const {
    std::vector<int> ids;
    for (const QAction* action : m_toolBar->actions())
        ids.push_back(action->property("commandId").toInt());
    return ids;
}

void CMainFrame::SetStatusText(const QString& text) {
    m_progressBar->SetStatusText(text);
}

void CMainFrame::SetProgress(int percent) {
    m_progressBar->SetProgress(percent);
}

// The title and the status line of source mode stay what they have always been; another mode
// is named in the title, which is always in view, while the status line changes every second.
void CMainFrame::ShowMatchMode(MatchMode mode) {
    m_titleMode = mode;
    // Starts from the base title every time, so suffixes do not pile up. With neither default in
    // force the result reads like "T - Wex (M mode) (R rule)", the mode first.
    QString title = m_baseTitle;
    if (m_titleMode != MatchMode::Source)
        title += QStringLiteral(" (%1 mode)").arg(QLatin1String(MatchModes::Name(m_titleMode)));
    if (m_titleRule != AlertRule::Once)
        title += QStringLiteral(" (%1 rule)").arg(QLatin1String(AlertRules::Name(m_titleRule)));
    setWindowTitle(title);
}

// Stores the rule and lets ShowMatchMode compose the title with the mode already held, so the two
// can be set in either order.
void CMainFrame::ShowAlertRule(AlertRule rule) {
    m_titleRule = rule;
    ShowMatchMode(m_titleMode);
}

// Reads the present choice from the file, asks for a new one and saves the rule and the flag
// together. The title changes only after the save has succeeded, so after a cancel or a failed
// save it still names the earlier rule.
void CMainFrame::OnAlertRule() {
    if (!m_alertRuleAction->isEnabled())
        return;
    Preferences preferences;
    preferences.Load();
    const AlertRuleChoice current{
        AlertRules::FromSetting(preferences.Get(PreferenceKeys::kAlertRule)),
        preferences.GetFlag(PreferenceKeys::kAlertGone, false)};
    // Stays empty when the dialog is cancelled, which is different from choosing the present rule
    // again.
    std::optional<AlertRuleChoice> chosen;
    // When set, this function answers in place of the dialog.
    if (m_chooseAlertRule) {
        chosen = m_chooseAlertRule(current);
    } else {
        CAlertRuleDlg dlg(current.first, current.second, this);
        if (dlg.exec() == QDialog::Accepted)
            chosen = AlertRuleChoice{dlg.SelectedRule(), dlg.GoneAlerts()};
    }
    if (!chosen)
        return;
    preferences.Set(PreferenceKeys::kAlertRule, AlertRules::Name(chosen->first));
    preferences.SetFlag(PreferenceKeys::kAlertGone, chosen->second);
    if (!preferences.Save()) {
        QMessageBox::warning(
            this, QStringLiteral("Tarvolk"),
            tr("Could not save the alert rule to %1.")
                .arg(QString::fromStdString(DataDirectory::FilePath(Preferences::kFileName))));
        return;
    }
    ShowAlertRule(chosen->first);
}

// Follows the same course as OnAlertRule for a single value: nothing is saved on cancel, and the
// title follows only a successful save.
void CMainFrame::OnMatchMode() {
    if (!m_matchModeAction->isEnabled())
        return;
    Preferences preferences;
    preferences.Load();
    const MatchMode current = MatchModes::FromSetting(preferences.Get(PreferenceKeys::kMatchMode));
    std::optional<MatchMode> chosen;
    if (m_chooseMatchMode) {
        chosen = m_chooseMatchMode(current);
    } else {
        CMatchModeDlg dlg(current, this);
        if (dlg.exec() == QDialog::Accepted)
            chosen = dlg.SelectedMode();
    }
    if (!chosen)
        return;
    preferences.Set(PreferenceKeys::kMatchMode, MatchModes::Name(*chosen));
    if (!preferences.Save()) {
        QMessageBox::warning(
            this, QStringLiteral("Tarvolk"),
            tr("Could not save the match mode to %1.")
                .arg(QString::fromStdString(DataDirectory::FilePath(Preferences::kFileName))));
        return;
    }
    ShowMatchMode(*chosen);
}

// A quarter of the primary screen's full height, so 1080 gives 270. Without a screen a fixed
// height is used.
int CMainFrame::RowHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() / 4 : 150;
}

// Tries the folder beside the program first, then the installed layout: from /opt/x/bin the second
// place is /opt/x/share/tarvolk/help/index.html. The canonical path has the ".." and any links
// resolved. Empty when neither file exists.
QString CMainFrame::FindHelpPage(const QString& programDir) {
    const QDir dir(programDir);
    for (const QString& relative :
         {QStringLiteral("help/index.html"), QStringLiteral("../share/tarvolk/help/index.html")}) {
        const QFileInfo page(dir.filePath(relative));
        if (page.isFile())
            return page.canonicalFilePath();
    }
    return {};
}

void CMainFrame::OnHelpWith() {
    ShowHelp(FindHelpPage(QCoreApplication::applicationDirPath()));
}

// Tries the desktop's browser, then the program's own help window, and last a message that names
// the file to open by hand. With an empty path it goes straight to the message.
void CMainFrame::ShowHelp(const QString& page) {
    if (!page.isEmpty()) {
        const QUrl url = QUrl::fromLocalFile(page);
        // m_openExternally, when set, takes the place of the desktop's browser; its result decides
        // whether the next way is tried.
        const bool opened = m_openExternally ? m_openExternally(url) : ExternalBrowser::Open(url);
        if (opened)
            return;
        if (BrowserEngine::MayStart()) {
            // Made at the first need and used again for later calls.
            if (!m_helpWindow)
                m_helpWindow = new HelpBrowserWindow(this);
            m_helpWindow->ShowPage(url);
            return;
        }
    }
    const QString where =
        page.isEmpty()
            ? tr("The help page is not installed: it belongs in help/index.html beside the "
                 "program, or in share/tarvolk/help/ of its installation.")
            : tr("The help page is %1; open it in a web browser.").arg(page);
    QMessageBox::warning(this, QStringLiteral("Tarvolk"),
                         tr("Failed to launch help.") + QStringLiteral("\n\n") + where);
}

QAction* CMainFrame::OptionAction(const std::string& key) const {
    const auto it = m_options.find(key);
    return it == m_options.end() ? nullptr : it->second;
}

// Each key used here must be one of the switches in CreateMenus, as OptionAction gives null for
// others and the result is not checked. setChecked does not emit triggered, so bringing the ticks
// up to date does not write the preferences back.
void CMainFrame::SyncOptions() {
    const Preferences& prefs = m_status->Session().GetPreferences();
    // The defaults the window program runs with when the file does not say.
    OptionAction(PreferenceKeys::kNewOnly)
        ->setChecked(prefs.GetFlag(PreferenceKeys::kNewOnly, false));
    OptionAction(PreferenceKeys::kNotify)->setChecked(prefs.GetFlag(PreferenceKeys::kNotify, true));
    OptionAction(PreferenceKeys::kCloseToTray)
        ->setChecked(prefs.GetFlag(PreferenceKeys::kCloseToTray, false));
    OptionAction(PreferenceKeys::kAlarm)->setChecked(prefs.GetFlag(PreferenceKeys::kAlarm, false));
}

// Hands the alarm its settings again on each call, before Raise, so a changed option applies from
// the next alert without a restart.
void CMainFrame::RaiseAlarm(const Alert& alert) {
    const Preferences& prefs = m_status->Session().GetPreferences();
    m_alarm->SetOn(prefs.GetFlag(PreferenceKeys::kAlarm, false));
    int minutes = 0;
    // atoi needs a terminated string, which the copy provides. Text that is not a number gives 0,
    // and a negative one is lifted to 0 below: "15" becomes 15 minutes, "-5" becomes 0.
    if (const auto text = prefs.Get(PreferenceKeys::kAlarmEscalate))
        minutes = std::atoi(std::string(*text).c_str());
    m_alarm->SetEscalateAfter(std::chrono::minutes(std::max(0, minutes)));
    m_alarm->Raise(alert);
}

// Shows the Stop button pressed in, with its own tooltip, while a stop waits for the download to
// end, and puts it back afterwards.
void CMainFrame::SetStopPending(bool pending) {
    m_bStopPending = pending;
    QAction* stop = Action(ID_SEARCH_STOP);
    // Set before the check mark, because an action that is not checkable does not show as checked.
    stop->setCheckable(pending);
    stop->setChecked(pending);
    stop->setToolTip(pending ? tr(" Stopping after this download. Press again to stop at once.")
                             : QStringLiteral(" Stops monitoring web pages for words or phrases."));
    // Whether a run is on is read from the first button, where RefreshToolbar puts Stop during a
    // run. front() needs a filled toolbar, which the constructor's RefreshToolbar provides.
    m_tray->SetRunState(ToolbarCommands().front() == ID_SEARCH_STOP, pending);
}

// Handles a window hidden in the tray as well as a minimised one. For the latter just the
// minimised bit is cleared, so a window that was maximised before comes back maximised.
void CMainFrame::BringToFront() {
    if (!isVisible())
        showMaximized();
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void CMainFrame::ShowSitePage(const QString& address) {
    BringToFront();
    m_html->ShowSite(address);
}

void CMainFrame::OpenSite(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address);
    // Only addresses that a run could have downloaded go to the desktop.
    const QString scheme = url.scheme().toLower();
    // QUrl::fromUserInput also lets through schemes that a desktop would pass to programs other
    // than a browser, such as mailto.
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                     scheme == QLatin1String("file");
    if (web && (m_openExternally ? m_openExternally(url) : ExternalBrowser::Open(url)))
        return;
    if (BrowserEngine::MayStart()) {
        ShowSitePage(address);
        return;
    }
    // Neither a desktop browser nor the program's own can show it: say so, where the user
    // looks (the History dialog is usually still open).
    QMessageBox::information(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                               : this,
                             QStringLiteral("Tarvolk"),
                             tr("No web browser could open %1 here. Open it in a web browser, "
                                "as your own user rather than root.")
                                 .arg(address));
}

void CMainFrame::OnViewHistory() {
    HistoryDlg dlg(m_status->Session().History(), this);
    // Handled while exec() below is still running, so a site opens without the dialog having to
    // return first.
    connect(&dlg, &HistoryDlg::OpenSite, this, &CMainFrame::OpenSite);
    dlg.exec();
}

bool CMainFrame::ClosesToTray() const {
    return m_status->Session().GetPreferences().GetFlag(PreferenceKeys::kCloseToTray, false);
}

// Sets the flag before close(), so that closeEvent does not turn a real exit into hiding in the
// tray.
void CMainFrame::Exit() {
    m_bExiting = true;
    close();
}

// A plain close only hides the window when the option is on and the icon really is in the tray;
// otherwise there would be no visible way to get the window back. In all other cases, and after
// Exit(), the close goes through.
void CMainFrame::closeEvent(QCloseEvent* event) {
    // The tray keeps the program: monitoring goes on, and the tray's menu has it back.
    if (!m_bExiting && ClosesToTray() && m_tray->IsInTray()) {
        hide();
        event->ignore();
        return;
    }
    // Ends the session's work before the base class lets the window close.
    m_status->Shutdown();
    QMainWindow::closeEvent(event);
}

// SPDX-License-Identifier: Apache-2.0
#include "ui/ScrollDisplay.h"

#include "core/DataDirectory.h"
#include "core/Messages.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "frontend/ProgressText.h"
#include "res/ResourcePaths.h"
#include "ui/EmailAlertDlg.h"
#include "ui/ErrorsScrollDisplay.h"
#include "ui/HtmlDisplay.h"
#include "ui/MainFrame.h"
#include "ui/SearchRateDlg.h"
#include "ui/SearchWordsDlg.h"
#include "ui/SiteStatusView.h"
#include "ui/TrayIcon.h"
#include "ui/WebSitesDlg.h"

#include <QApplication>
#include <QMessageBox>

namespace {
const QString kTitle = QStringLiteral("Tarvolk");
} // namespace

// The flags go through their setters so that the frame's actions start in step with them.
// IsRunActive() and IsClosing() both go through m_session, so neither may be called before the
// session is made in this body.
CScrollDisplay::CScrollDisplay(CWexDoc& doc, CMainFrame& frame, QWidget* parent)
    : CLineListView(QLatin1String(ResourcePaths::kSearchResultsBanner), parent), m_doc(doc),
      m_frame(frame) {
    EnableEditWebSites(1);
    EnableEditRate(1);
    EnableEditWords(1);
    EnableEmailSetup(1);
    m_session = std::make_unique<MonitorSession>(m_doc, *this);
    Refresh();
}

CScrollDisplay::~CScrollDisplay() {
    // Here, while this front end is whole: the session may still report as it closes.
    m_session->Shutdown();
}

// The siblings are held in QPointers, which turn null when a pane is destroyed; the reports below
// test them before use, so they may also come before this call.
void CScrollDisplay::SetSiblings(CErrorsScrollDisplay* errors, CHtmlDisplay* html) {
    m_errors = errors;
    m_html = html;
}

void CScrollDisplay::OnInitialUpdate() {
    m_session->OnInitialUpdate();
    // The frame's options are synced after the session's start-up, which loads the settings; the
    // other way round they would show the state before the load.
    m_frame.SyncOptions();
}

int CScrollDisplay::LineCount() const {
    // The pane keeps no copy of the records: the count and each line come from the document
    // whenever they are asked for, so a redraw is enough after a change.
    return m_doc.GetMatchCount();
}

QString CScrollDisplay::Line(int index) const {
    return QString::fromStdString(m_doc.GetMatch(index));
}

// ---- what the session reports (a closing window shows nothing more) ----

void CScrollDisplay::ShowProgress(int code, int lParam) {
    if (IsClosing())
        return;
    // A position goes to the progress bar and leaves the text alone. Other codes are turned into
    // text, and a code for which ForCode() gives none leaves the status line as it was.
    if (code == PROGRESS_POSITION) {
        m_frame.SetProgress(lParam);
        return;
    }
    if (const std::optional<std::string> text = ProgressText::ForCode(code, lParam, m_doc))
        m_frame.SetStatusText(QString::fromStdString(*text));
}

void CScrollDisplay::ShowMatchPage(int code) {
    if (!IsClosing() && m_html)
        m_html->OnShowMatch(code);
}

void CScrollDisplay::ShowFoundText(const std::string& address, const std::string& text) {
    if (!IsClosing() && m_html)
        m_html->MarkFound(QString::fromStdString(address), QString::fromStdString(text));
}

void CScrollDisplay::ShowNewRecords(const std::vector<std::string>&) {
    // The records passed in are not used, because the lines are read from the document.
    if (!IsClosing())
        Refresh();
}

void CScrollDisplay::ShowNewErrors(const std::vector<std::string>&) {
    // As with the match records, the argument is only a signal here; the error pane is asked to
    // refresh itself.
    if (!IsClosing() && m_errors)
        m_errors->Refresh();
}

void CScrollDisplay::Beep() {
    if (!IsClosing())
        QApplication::beep();
}

void CScrollDisplay::RunHalted() {
    if (IsClosing())
        return;
    // Takes back what OnSearchStart() set for the run. The toolbar state is passed as a plain
    // false, not asked of the session.
    RefreshToolbar(false);
    SetEditCommands(1);
}

bool CScrollDisplay::AskForList(List list) {
    // A true result tells the session that the list now has entries and the start can go on; false
    // means that the user gave none.
    return list == List::WebSites ? AskForWebSites() : AskForSearchWords();
}

void CScrollDisplay::ShowStartRefused(const std::string& message) {
    QMessageBox::critical(this, kTitle, QString::fromStdString(message));
}

void CScrollDisplay::ShowSiteStatus(const SiteStatusTable& table, int) {
    if (!IsClosing())
        m_frame.SiteStatus().Show(table);
}

void CScrollDisplay::AlertRaised(const Alert& alert) {
    m_frame.RaiseAlarm(alert);
}

void CScrollDisplay::NotificationClicked(const std::string& address) {
    if (!IsClosing())
        m_frame.ShowSitePage(QString::fromStdString(address));
}

// Without the desktop's notification service, the tray's own message stands in where there is a
// tray (a desktop without either has nowhere to show one).
void CScrollDisplay::ShowUndeliveredNotification(const std::string& summary,
                                                 const std::string& body,
                                                 const std::string& address) {
    if (!IsClosing() && m_frame.Tray().IsInTray())
        m_frame.Tray().ShowMessage(QString::fromStdString(summary), QString::fromStdString(body),
                                   QString::fromStdString(address));
}

void CScrollDisplay::ShowNotice(const std::string& message) {
    QMessageBox::information(this, kTitle, QString::fromStdString(message));
}

// ---- enable flags and the toolbar ----

void CScrollDisplay::EnableEditWebSites(int flag) {
    // Only the value 1 enables. The flag and the frame's action are set together, and the
    // command's handler tests the flag again, so a call that does not come through the action is
    // held back too.
    m_bEditWebSitesEnabled = flag;
    m_frame.SetCommandEnabled(ID_EDIT_WEBSITES, flag == 1);
}

void CScrollDisplay::EnableEditRate(int flag) {
    m_bEditRateEnabled = flag;
    m_frame.SetCommandEnabled(ID_EDIT_RATE, flag == 1);
}

void CScrollDisplay::EnableEditWords(int flag) {
    m_bEditWordsEnabled = flag;
    m_frame.SetCommandEnabled(ID_EDIT_WORDS, flag == 1);
}

void CScrollDisplay::EnableEmailSetup(int flag) {
    m_bEmailSetupEnabled = flag;
    m_frame.SetCommandEnabled(ID_EMAIL_SETUP, flag == 1);
}

// Switches the four edit commands together: 0 while a run is on, 1 when it has halted or did not
// start.
void CScrollDisplay::SetEditCommands(int flag) {
    EnableEditWebSites(flag);
    EnableEditWords(flag);
    EnableEditRate(flag);
    EnableEmailSetup(flag);
}

void CScrollDisplay::RefreshToolbar(bool running) {
    // The alert state is read from the document at each call, so callers pass only whether a run
    // is on, and must change the alert before they call this.
    m_frame.RefreshToolbar(running, m_doc.GetAudibleAlert() == 1);
}

// ---- monitoring commands ----

void CScrollDisplay::OnSearchStart() {
    // A second start during a run is ignored, as is one that arrives while the window closes.
    if (IsRunActive() || IsClosing())
        return;
    // The buttons change before the session is called, because a start may open dialogs through
    // AskForList(), and their event loops would otherwise let the user start again or open an edit
    // command meanwhile.
    RefreshToolbar(true);
    SetEditCommands(0);
    // False means that no run began, so no halt will follow to restore the buttons and it is done
    // here. Closing is tested again because the window may have begun to close while a dialog was
    // open.
    if (!m_session->OnSearchStart() && !IsClosing()) {
        RefreshToolbar(false);
        SetEditCommands(1);
    }
}

bool CScrollDisplay::AskForWebSites() {
    // Why a dialog opens instead of the run, before it opens.
    QMessageBox::information(this, kTitle,
                             tr("The web site list is empty, so there is nothing to watch yet. "
                                "Add at least one web page address in the next window."));
    CWebSitesDlg dlg(this);
    // OK with a list that is still empty counts as a refusal, the same as Cancel, so the start is
    // given up.
    if (dlg.exec() != QDialog::Accepted || g_webSites.IsEmpty())
        return false;
    // A failed save is reported but does not stop the start: the list in memory has entries, and
    // the run can use them.
    if (std::string problem; !SaveWebSites(&problem))
        ReportSaveFailure(tr("the web sites"), SettingsFiles::kWebSites, problem);
    return true;
}

bool CScrollDisplay::AskForSearchWords() {
    QMessageBox::information(this, kTitle,
                             tr("The search word list is empty, so there is nothing to look for "
                                "yet. Add at least one word or phrase in the next window."));
    CSearchWordsDlg dlg(this);
    // The dialog works on g_searchWords itself, so the list is tested directly after it closes.
    if (dlg.exec() != QDialog::Accepted || g_searchWords.IsEmpty())
        return false;
    if (std::string problem; !SaveSearchWords(&problem))
        ReportSaveFailure(tr("the search words"), SettingsFiles::kSearchWords, problem);
    return true;
}

void CScrollDisplay::OnSearchStop() {
    // Without this test a stop with no run would leave the "stopping" text and the pending mark in
    // the frame, with no halt to follow.
    if (!IsRunActive())
        return;
    // The second press ends the download in progress at once.
    if (m_session->IsStopPending()) {
        m_session->OnSearchStopNow();
        return;
    }
    // Asks for the gentle stop and returns; the toolbar and the edit commands stay as they are
    // until RunHalted() is called.
    m_session->OnSearchStop();
    // The first says at once that the run ends after its download.
    m_frame.SetStatusText(QString::fromUtf8(MonitorSession::kStopping));
    m_frame.SetStopPending(true);
}

void CScrollDisplay::OnAlertOn() {
    // Set before the refresh, which reads the alert state back from the document.
    m_doc.SetAudibleAlert(1);
    RefreshToolbar(IsRunActive());
}

void CScrollDisplay::OnAlertOff() {
    m_doc.SetAudibleAlert(0);
    RefreshToolbar(IsRunActive());
}

// ---- edit commands ----

void CScrollDisplay::ReportSaveFailure(const QString& what, const char* fileName,
                                       const std::string& problem) {
    // The full path is shown, not the bare file name, so that the user can find the file or
    // directory concerned.
    const QString path = QString::fromStdString(DataDirectory::FilePath(fileName));
    QMessageBox::warning(
        this, kTitle,
        tr("Could not save %1 to %2 (%3).").arg(what, path, QString::fromStdString(problem)));
}

void CScrollDisplay::OnEditWebSites() {
    // The flag is 0 during a run, which keeps the list from being reloaded or edited while the
    // monitor works with it.
    if (m_bEditWebSitesEnabled != 1)
        return;
    // The dialog starts from the list as stored, not from whatever memory holds at this moment.
    LoadWebSites();
    CWebSitesDlg dlg(this);
    std::string problem;
    // The save is tried only after OK, and `problem` is reported only when that save fails.
    if (dlg.exec() == QDialog::Accepted && !SaveWebSites(&problem))
        ReportSaveFailure(tr("the web sites"), SettingsFiles::kWebSites, problem);
}

void CScrollDisplay::OnEditWords() {
    if (m_bEditWordsEnabled != 1)
        return;
    // Must come before the dialog is made, since its constructor hands g_searchWords to the list
    // editor.
    LoadSearchWords();
    CSearchWordsDlg dlg(this);
    std::string problem;
    if (dlg.exec() == QDialog::Accepted && !SaveSearchWords(&problem))
        ReportSaveFailure(tr("the search words"), SettingsFiles::kSearchWords, problem);
}

void CScrollDisplay::OnEditRate() {
    if (m_bEditRateEnabled != 1)
        return;
    // Must come before the dialog is made, since its constructor takes the number to show from
    // g_searchRate.
    LoadSearchRate();
    // Owned by the main window, as the rate dialog has always been.
    CSearchRateDlg dlg(window());
    std::string problem;
    if (dlg.exec() == QDialog::Accepted && !SaveSearchRate(&problem))
        ReportSaveFailure(tr("the search rate"), SettingsFiles::kSearchRate, problem);
}

void CScrollDisplay::OnEmailSetup() {
    if (m_bEmailSetupEnabled != 1)
        return;
    // Same order as for the lists: load, edit, then save only on OK.
    LoadEmailSettings();
    CEmailAlertDlg dlg(this);
    std::string problem;
    if (dlg.exec() == QDialog::Accepted && !SaveEmailSettings(&problem))
        ReportSaveFailure(tr("the email settings"), SettingsFiles::kEmailSettings, problem);
}

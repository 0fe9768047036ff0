// SPDX-License-Identifier: Apache-2.0
#include "ScrollDisplay.h"

#include "DataDirectory.h"
#include "EmailAlertDlg.h"
#include "ErrorsScrollDisplay.h"
#include "HtmlDisplay.h"
#include "MainFrame.h"
#include "Messages.h"
#include "ProgressText.h"
#include "ResourcePaths.h"
#include "SearchRateDlg.h"
#include "SearchStart.h"
#include "SearchWordsDlg.h"
#include "SettingsStore.h"
#include "PasswordSourceChoice.h"
#include "Preferences.h"
#include "SmtpAlertSender.h"
#include "WebSitesDlg.h"
#include "WexDoc.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {
const QString kTitle = QStringLiteral("Tarvolk");
} // namespace

CScrollDisplay::CScrollDisplay(CWexDoc& doc, CMainFrame& frame, QWidget* parent)
    : CLineListView(QLatin1String(ResourcePaths::kSearchResultsBanner), parent), m_doc(doc),
      m_frame(frame) {
    EnableEditWebSites(1);
    EnableEditRate(1);
    EnableEditWords(1);
    EnableEmailSetup(1);
    m_alertSender = std::make_unique<SmtpAlertSender>(m_doc, m_signals, [this] {
        if (m_errors && !m_bClosing)
            m_errors->Refresh();
    });
    m_alertSender->SetPasswordSource(PasswordSourceChoice::ForDesktop());
    Refresh();
}

CScrollDisplay::~CScrollDisplay() {
    Shutdown();
}

void CScrollDisplay::SetSiblings(CErrorsScrollDisplay* errors, CHtmlDisplay* html) {
    m_errors = errors;
    m_html = html;
}

void CScrollDisplay::OnInitialUpdate() {
    LoadWebSites();
    LoadSearchWords();
    LoadSearchRate();
    LoadEmailSettings();
    ApplyEmailSwitchRule();
    SetSearching(0);
}

int CScrollDisplay::LineCount() const {
    return m_doc.GetMatchCount();
}

QString CScrollDisplay::Line(int index) const {
    return QString::fromStdString(m_doc.GetMatch(index));
}

// ---- the host of the worker ----

void CScrollDisplay::Post(unsigned message, int wParam, int lParam) {
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

void CScrollDisplay::Send(unsigned message, int wParam, int lParam) {
    if (QThread::currentThread() == thread()) {
        HandleMessage(message, wParam, lParam);
        return;
    }
    if (m_bClosing)
        return;
    // A flag of our own instead of a blocking queued call: closing must be able to release a
    // worker that waits here while the user-interface thread itself waits for that worker.
    auto handled = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        this,
        [this, handled, message, wParam, lParam] {
            HandleMessage(message, wParam, lParam);
            {
                std::lock_guard lock(m_sendMutex);
                *handled = true;
            }
            m_sendHandled.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_sendMutex);
    m_sendHandled.wait(lock, [&] { return *handled || m_bClosing; });
}

void CScrollDisplay::RequestRedraw(HostView view) {
    QMetaObject::invokeMethod(
        this,
        [this, view] {
            if (m_bClosing)
                return;
            if (view == HostView::Status)
                Refresh();
            else if (m_errors)
                m_errors->Refresh();
        },
        Qt::QueuedConnection);
}

void CScrollDisplay::RequestBeep() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_bClosing)
                QApplication::beep();
        },
        Qt::QueuedConnection);
}

void CScrollDisplay::HandleMessage(unsigned message, int wParam, int lParam) {
    if (m_bClosing)
        return;
    switch (message) {
    case WM_SEARCH_PROGRESS:
        OnSearchProgress(wParam, lParam);
        break;
    case WM_SHOW_MATCH:
        if (m_html)
            m_html->OnShowMatch(wParam);
        break;
    case WM_SEND_ALERT:
        OnSendAlert(wParam);
        break;
    default:
        break;
    }
}

void CScrollDisplay::Shutdown() {
    {
        std::lock_guard lock(m_sendMutex);
        if (m_bClosing)
            return;
        m_bClosing = true;
    }
    m_sendHandled.notify_all();
    SetSearching(0);
    // A worker waiting for an email alert to finish need not wait any longer.
    m_alertSender->Shutdown();
    m_signals.AlertDoneEvent().Set();
    m_worker.AbortDownload();
    m_worker.Join();
}

// ---- enable flags and the toolbar ----

void CScrollDisplay::EnableEditWebSites(int flag) {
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

void CScrollDisplay::SetEditCommands(int flag) {
    EnableEditWebSites(flag);
    EnableEditWords(flag);
    EnableEditRate(flag);
    EnableEmailSetup(flag);
}

void CScrollDisplay::RefreshToolbar(bool running) {
    m_frame.RefreshToolbar(running, m_doc.GetAudibleAlert() == 1);
}

bool CScrollDisplay::IsRunActive() const {
    return m_worker.IsRunning() || m_signals.IsSearching() == 1;
}

// ---- monitoring commands ----

void CScrollDisplay::OnSearchStart() {
    if (IsRunActive() || m_bClosing)
        return;
    RefreshToolbar(true);
    SetEditCommands(0);

    LoadWebSites();
    if (g_webSites.IsEmpty() && !AskForWebSites()) {
        QMessageBox::critical(this, kTitle, QString::fromUtf8(SearchStart::kNoWebSite));
        RefreshToolbar(false);
        SetEditCommands(1);
        return;
    }
    LoadSearchWords();
    if (g_searchWords.IsEmpty() && !AskForSearchWords()) {
        QMessageBox::critical(this, kTitle, QString::fromUtf8(SearchStart::kNoSearchWord));
        RefreshToolbar(false);
        SetEditCommands(1);
        return;
    }
    SearchStart::LoadRateWithDefault();

    SetSearching(1);
    const SearchStart::RunLists lists = SearchStart::PrepareDocument(m_doc);
    if (const std::string leftOut = SearchStart::LeftOutMessage(lists); !leftOut.empty())
        QMessageBox::information(this, kTitle, QString::fromStdString(leftOut));
    if (m_bClosing)
        return;
    m_worker.Start(*this);
}

bool CScrollDisplay::AskForWebSites() {
    CWebSitesDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted || g_webSites.IsEmpty())
        return false;
    if (std::string problem; !SaveWebSites(&problem))
        ReportSaveFailure(tr("the web sites"), SettingsFiles::kWebSites, problem);
    return true;
}

bool CScrollDisplay::AskForSearchWords() {
    CSearchWordsDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted || g_searchWords.IsEmpty())
        return false;
    if (std::string problem; !SaveSearchWords(&problem))
        ReportSaveFailure(tr("the search words"), SettingsFiles::kSearchWords, problem);
    return true;
}

void CScrollDisplay::OnSearchStop() {
    SetSearching(0);
}

void CScrollDisplay::OnAlertOn() {
    m_doc.SetAudibleAlert(1);
    RefreshToolbar(IsRunActive());
}

void CScrollDisplay::OnAlertOff() {
    m_doc.SetAudibleAlert(0);
    RefreshToolbar(IsRunActive());
}

void CScrollDisplay::OnSearchProgress(int code, int lParam) {
    if (code == PROGRESS_POSITION) {
        m_frame.SetProgress(lParam);
        return;
    }
    const std::optional<std::string> text = ProgressText::ForCode(code, lParam, m_doc);
    if (!text)
        return;
    m_frame.SetStatusText(QString::fromStdString(*text));
    if (code == PROGRESS_HALTED) {
        // The halt is the worker's last message: its thread is ending or has ended.
        m_worker.Join();
        RefreshToolbar(false);
        SetEditCommands(1);
    }
}

void CScrollDisplay::OnSendAlert(int index) {
    // The record and the settings as they are now, not when the exchange gets to them.
    Preferences preferences;
    preferences.Load();
    m_alertSender->OnSendAlert(
        AlertRequest::FromSettings(m_doc, index, SmtpSettings::FromPreferences(preferences)));
}

// ---- edit commands ----

void CScrollDisplay::ReportSaveFailure(const QString& what, const char* fileName,
                                       const std::string& problem) {
    const QString path = QString::fromStdString(DataDirectory::FilePath(fileName));
    QMessageBox::warning(
        this, kTitle,
        tr("Could not save %1 to %2 (%3).").arg(what, path, QString::fromStdString(problem)));
}

void CScrollDisplay::OnEditWebSites() {
    if (m_bEditWebSitesEnabled != 1)
        return;
    LoadWebSites();
    CWebSitesDlg dlg(this);
    std::string problem;
    if (dlg.exec() == QDialog::Accepted && !SaveWebSites(&problem))
        ReportSaveFailure(tr("the web sites"), SettingsFiles::kWebSites, problem);
}

void CScrollDisplay::OnEditWords() {
    if (m_bEditWordsEnabled != 1)
        return;
    LoadSearchWords();
    CSearchWordsDlg dlg(this);
    std::string problem;
    if (dlg.exec() == QDialog::Accepted && !SaveSearchWords(&problem))
        ReportSaveFailure(tr("the search words"), SettingsFiles::kSearchWords, problem);
}

void CScrollDisplay::OnEditRate() {
    if (m_bEditRateEnabled != 1)
        return;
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
    LoadEmailSettings();
    CEmailAlertDlg dlg(this);
    std::string problem;
    if (dlg.exec() == QDialog::Accepted && !SaveEmailSettings(&problem))
        ReportSaveFailure(tr("the email settings"), SettingsFiles::kEmailSettings, problem);
}

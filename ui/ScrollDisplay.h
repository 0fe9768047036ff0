// SPDX-License-Identifier: Apache-2.0
#pragma once
// The top pane and the program's command centre: it draws the "Search Results:" banner and the
// match records, handles every toolbar command and holds the enable flags. Running the monitor
// it leaves to its MonitorSession, whose front end it is: it shows what the session reports in
// itself, the status line, the error list and the match page, and asks the user for a list
// that a start needs. It owns the session; it keeps references to the document (which outlives
// it) and to its frame and sibling panes.

#include "session/MonitorSession.h"
#include "session/SessionFrontEnd.h"
#include "ui/LineListView.h"

#include <QPointer>

#include <memory>

class CWexDoc;
class CMainFrame;
class CErrorsScrollDisplay;
class CHtmlDisplay;

class CScrollDisplay : public CLineListView, public SessionFrontEnd {
    Q_OBJECT
public:
    CScrollDisplay(CWexDoc& doc, CMainFrame& frame, QWidget* parent);
    ~CScrollDisplay() override;

    void SetSiblings(CErrorsScrollDisplay* errors, CHtmlDisplay* html);

    // Start-up: loads the four settings files, derives the email switch, clears the flag.
    void OnInitialUpdate();

    MonitorSession& Session() { return *m_session; }

    // The enable flags of the four edit commands; the frame's actions follow them.
    void EnableEditWebSites(int flag);
    void EnableEditRate(int flag);
    void EnableEditWords(int flag);
    void EnableEmailSetup(int flag);
    int IsEditWebSitesEnabled() const { return m_bEditWebSitesEnabled; }
    int IsEditRateEnabled() const { return m_bEditRateEnabled; }
    int IsEditWordsEnabled() const { return m_bEditWordsEnabled; }
    int IsEmailSetupEnabled() const { return m_bEmailSetupEnabled; }

    // From the start command until the worker's halt has been handled.
    bool IsRunActive() const { return m_session->IsRunActive(); }

    // Ends monitoring for good when the window closes: clears the flag, answers pending sent
    // calls, aborts the download and joins the worker. Safe to call more than once.
    void Shutdown() { m_session->Shutdown(); }
    bool IsClosing() const { return m_session->IsClosing(); }

public Q_SLOTS:
    void OnSearchStart();
    void OnSearchStop();
    void OnAlertOn();
    void OnAlertOff();
    void OnEditWebSites();
    void OnEditWords();
    void OnEditRate();
    void OnEmailSetup();

protected:
    int LineCount() const override;
    QString Line(int index) const override;

private:
    // SessionFrontEnd
    void ShowProgress(int code, int lParam) override;
    void ShowMatchPage(int code) override;
    void ShowFoundText(const std::string& address, const std::string& text) override;
    void ShowNewRecords(const std::vector<std::string>& records) override;
    void ShowNewErrors(const std::vector<std::string>& errors) override;
    void Beep() override;
    void RunHalted() override;
    bool AskForList(List list) override;
    void ShowStartRefused(const std::string& message) override;
    void ShowNotice(const std::string& message) override;
    void ShowSiteStatus(const SiteStatusTable& table, int updated) override;
    bool NotifiesByDefault() const override { return true; }
    bool CanShowNotifiedPage() const override { return true; }
    void AlertRaised(const Alert& alert) override;
    void NotificationClicked(const std::string& address) override;
    void ShowUndeliveredNotification(const std::string& summary, const std::string& body,
                                     const std::string& address) override;

    void SetEditCommands(int flag);
    void RefreshToolbar(bool running);
    void ReportSaveFailure(const QString& what, const char* fileName, const std::string& problem);
    bool AskForWebSites();
    bool AskForSearchWords();

    CWexDoc& m_doc;
    CMainFrame& m_frame;
    QPointer<CErrorsScrollDisplay> m_errors;
    QPointer<CHtmlDisplay> m_html;

    int m_bEditWebSitesEnabled = 0;
    int m_bEditRateEnabled = 0;
    int m_bEditWordsEnabled = 0;
    int m_bEmailSetupEnabled = 0;

    // Last, so that it is shut down before anything it reports to goes away.
    std::unique_ptr<MonitorSession> m_session;
};

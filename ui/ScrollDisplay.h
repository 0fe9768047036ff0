// SPDX-License-Identifier: Apache-2.0
#pragma once
// The top pane and the program's command centre: it draws the "Search Results:" banner and the
// match records, handles every toolbar command, holds the enable flags, the searching flag and
// the worker of a run, and stands for the user interface towards that worker (MonitorHost).
// It keeps references to the document (which outlives it) and to its frame and sibling panes.

#include "LineListView.h"
#include "MonitorHost.h"
#include "MonitorSignals.h"
#include "MonitorWorker.h"

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CWexDoc;
class CMainFrame;
class CErrorsScrollDisplay;
class CHtmlDisplay;
class SmtpAlertSender;

class CScrollDisplay : public CLineListView, public MonitorHost {
    Q_OBJECT
public:
    CScrollDisplay(CWexDoc& doc, CMainFrame& frame, QWidget* parent);
    ~CScrollDisplay() override;

    void SetSiblings(CErrorsScrollDisplay* errors, CHtmlDisplay* html);

    // Start-up: loads the four settings files, derives the email switch, clears the flag.
    void OnInitialUpdate();

    // MonitorHost: called by the worker from its own thread.
    CWexDoc& GetDocument() override { return m_doc; }
    int IsSearching() override { return m_signals.IsSearching(); }
    AutoResetEvent& GetAlertDoneEvent() override { return m_signals.AlertDoneEvent(); }
    void Post(unsigned message, int wParam, int lParam) override;
    void Send(unsigned message, int wParam, int lParam) override;
    void RequestRedraw(HostView view) override;
    void RequestBeep() override;

    void SetSearching(int flag) { m_signals.SetSearching(flag); }
    MonitorSignals& Signals() { return m_signals; }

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
    bool IsRunActive() const;

    // Ends monitoring for good when the window closes: clears the flag, answers pending sent
    // calls, aborts the download and joins the worker. Safe to call more than once.
    void Shutdown();
    bool IsClosing() const { return m_bClosing; }

    // WM_SEARCH_PROGRESS and WM_SEND_ALERT.
    void OnSearchProgress(int code, int lParam);
    void OnSendAlert(int index);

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
    void HandleMessage(unsigned message, int wParam, int lParam);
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

    MonitorSignals m_signals;
    std::unique_ptr<SmtpAlertSender> m_alertSender;

    // Sent calls wait on this until handled or until closing has begun.
    std::mutex m_sendMutex;
    std::condition_variable m_sendHandled;
    std::atomic<bool> m_bClosing{false};

    // Last, so that it is joined before anything the worker uses goes away.
    MonitorWorker m_worker;
};

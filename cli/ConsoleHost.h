// SPDX-License-Identifier: Apache-2.0
#pragma once
// The monitoring worker's host in the command-line monitor: owns the document and the signals,
// writes new match records to standard output and status texts, errors and the bell to
// standard error (straight from the calling thread, one write at a time), and delivers the calls
// that must run on the main thread (the email alert) through its Qt event loop. Created and
// destroyed on the main thread, after the QCoreApplication and around the worker's whole life.

#include "MonitorHost.h"
#include "MonitorSignals.h"
#include "WexDoc.h"

#include <QObject>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

class ConsoleHost : public MonitorHost {
public:
    // Called on the main thread with the index of the match record to mail. The email sender
    // sets the alert-done event when it is done; with no handler nothing is sent.
    using AlertHandler = std::function<void(int recordIndex)>;

    // `bell`: ring the terminal bell on an audible alert.
    ConsoleHost(std::FILE* out, std::FILE* err, bool bell);
    ~ConsoleHost() override;
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    MonitorSignals& Signals() { return m_signals; }
    // Ends the run, as the stop command does, once every site has had one attempt.
    void SetStopAfterOneRound(bool on) { m_bOnce = on; }
    void SetAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }
    // Called on the main thread once the worker has reported its end.
    void SetHaltedHandler(std::function<void()> handler) { m_haltedHandler = std::move(handler); }

    // From now on calls for the main thread are answered at once and never run, so that the
    // main thread can join the worker. Main thread.
    void BeginClosing();

    // One line on standard error. Any thread.
    void PrintStatus(const std::string& text);

    // MonitorHost
    CWexDoc& GetDocument() override { return m_doc; }
    int IsSearching() override;
    AutoResetEvent& GetAlertDoneEvent() override { return m_signals.AlertDoneEvent(); }
    void Post(unsigned message, int wParam, int lParam) override;
    void Send(unsigned message, int wParam, int lParam) override;
    void RequestRedraw(HostView view) override;
    void RequestBeep() override;

private:
    void Progress(int code, int lParam);
    void PrintNewMatches();
    void PrintNewErrors();
    void Write(std::FILE* stream, const std::string& text);
    // Runs `call` on the main thread and waits for it, unless closing has begun.
    void CallOnMainThread(std::function<void()> call);
    bool IsClosing();

    CWexDoc m_doc;
    MonitorSignals m_signals;
    std::FILE* m_out;
    std::FILE* m_err;
    const bool m_bBell;
    bool m_bOnce = false;
    AlertHandler m_alertHandler;
    std::function<void()> m_haltedHandler;

    std::mutex m_outputMutex; // one write at a time, and the counts below
    int m_nMatchesShown = 0;
    int m_nErrorsShown = 0;
    bool m_bCountdownShown = false;

    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    bool m_bClosing = false;

    QObject m_mainThread; // lives on the main thread: the target of queued calls
};

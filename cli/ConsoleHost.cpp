// SPDX-License-Identifier: Apache-2.0
#include "ConsoleHost.h"

#include "Messages.h"
#include "ProgressText.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <memory>

ConsoleHost::ConsoleHost(std::FILE* out, std::FILE* err, bool bell)
    : m_out(out), m_err(err), m_bBell(bell) {}

ConsoleHost::~ConsoleHost() {
    BeginClosing();
}

void ConsoleHost::BeginClosing() {
    {
        std::lock_guard lock(m_callMutex);
        m_bClosing = true;
    }
    m_callDone.notify_all();
}

bool ConsoleHost::IsClosing() {
    std::lock_guard lock(m_callMutex);
    return m_bClosing;
}

void ConsoleHost::PrintStatus(const std::string& text) {
    Write(m_err, text + "\n");
}

int ConsoleHost::IsSearching() {
    // The worker tests the flag at the top of each cycle and before each countdown step; once
    // the site index has passed the last site, every site has had its attempt.
    if (m_bOnce && m_doc.GetSiteIndex() >= m_doc.GetSiteCount())
        m_signals.SetSearching(0);
    return m_signals.IsSearching();
}

void ConsoleHost::Post(unsigned message, int wParam, int lParam) {
    if (message == WM_SEARCH_PROGRESS)
        Progress(wParam, lParam);
    // WM_SHOW_MATCH: there is no page view in a console.
}

void ConsoleHost::Send(unsigned message, int wParam, int lParam) {
    if (message == WM_SEARCH_PROGRESS) {
        Progress(wParam, lParam);
    } else if (message == WM_SEND_ALERT) {
        const int index = wParam;
        CallOnMainThread([this, index] {
            m_signals.SetAlertMatchIndex(index);
            if (m_alertHandler)
                m_alertHandler(index);
        });
    }
}

void ConsoleHost::Progress(int code, int lParam) {
    if (code == PROGRESS_COUNTDOWN) {
        // One countdown line per pause, not one a second.
        {
            std::lock_guard lock(m_outputMutex);
            if (m_bCountdownShown)
                return;
            m_bCountdownShown = true;
        }
    } else if (code == PROGRESS_CHECKING) {
        std::lock_guard lock(m_outputMutex);
        m_bCountdownShown = false;
    }
    if (code == PROGRESS_HALTED)
        PrintNewMatches();
    if (const auto text = ProgressText::ForCode(code, lParam, m_doc))
        PrintStatus(*text);
    if (code == PROGRESS_HALTED) {
        QMetaObject::invokeMethod(
            &m_mainThread,
            [this] {
                if (m_haltedHandler)
                    m_haltedHandler();
            },
            Qt::QueuedConnection);
    }
}

void ConsoleHost::RequestRedraw(HostView view) {
    if (view == HostView::Status)
        PrintNewMatches();
    else
        PrintNewErrors();
}

void ConsoleHost::RequestBeep() {
    if (m_bBell)
        Write(m_err, "\a");
}

// The texts are read from the document with no lock of ours held.
void ConsoleHost::PrintNewMatches() {
    const int count = m_doc.GetMatchCount();
    int first = 0;
    {
        std::lock_guard lock(m_outputMutex);
        if (count < m_nMatchesShown)
            m_nMatchesShown = 0; // a new run emptied the records
        first = m_nMatchesShown;
        m_nMatchesShown = std::max(m_nMatchesShown, count);
    }
    std::string records;
    for (int i = first; i < count; ++i)
        records += m_doc.GetMatch(i) + "\n";
    if (!records.empty())
        Write(m_out, records);
}

// Each error redraw follows exactly one new message; once the list is full at its cap, the
// new message has replaced the oldest and is the last one.
void ConsoleHost::PrintNewErrors() {
    const int count = m_doc.GetErrorCount();
    int first = 0;
    {
        std::lock_guard lock(m_outputMutex);
        if (count < m_nErrorsShown)
            m_nErrorsShown = 0;
        first = m_nErrorsShown;
        if (count == CWexDoc::kMaxErrors && m_nErrorsShown == CWexDoc::kMaxErrors)
            first = count - 1;
        m_nErrorsShown = count;
    }
    std::string lines;
    for (int i = first; i < count; ++i)
        lines += "error: " + m_doc.GetError(i) + "\n";
    if (!lines.empty())
        Write(m_err, lines);
}

void ConsoleHost::Write(std::FILE* stream, const std::string& text) {
    std::lock_guard lock(m_outputMutex);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void ConsoleHost::CallOnMainThread(std::function<void()> call) {
    if (QThread::currentThread() == m_mainThread.thread()) {
        if (!IsClosing())
            call();
        return;
    }
    auto done = std::make_shared<bool>(false); // guarded by m_callMutex
    {
        std::lock_guard lock(m_callMutex);
        if (m_bClosing)
            return;
    }
    QMetaObject::invokeMethod(
        &m_mainThread,
        [this, done, call = std::move(call)] {
            if (!IsClosing())
                call();
            {
                std::lock_guard lock(m_callMutex);
                *done = true;
            }
            m_callDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_callMutex);
    m_callDone.wait(lock, [&] { return *done || m_bClosing; });
}

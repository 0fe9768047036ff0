// SPDX-License-Identifier: Apache-2.0
#include "engine/run/MonitorWorker.h"

#include "core/Messages.h"
#include "core/WexDoc.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/run/MonitorHost.h"

#include <system_error>

// One FetchAbort, kept across runs and re-armed by each start, carries both kinds of stop to the
// worker thread.
MonitorWorker::MonitorWorker() : m_abort(std::make_unique<FetchAbort>()) {}

MonitorWorker::~MonitorWorker() {
    // Aborting first keeps the join from waiting out a download or pause.
    AbortDownload();
    Join();
}

void MonitorWorker::Start(MonitorHost& host, const MonitorRunConfig& config) {
    Join();
    // Only after the join, or a run still ending could miss its abort.
    m_abort->Reset();
    FetchAbort& abort = *m_abort;
    try {
        // The config is copied as the thread outlives this call; the host must outlive the thread.
        m_thread = std::thread([&host, &abort, config] { MonitorThreadProc(host, abort, config); });
    } catch (const std::system_error& e) {
        // No thread: the run ends before it began, and the interface returns to idle.
        host.GetDocument().RecordError(std::string(kRunStopped) + e.what());
        host.RequestRedraw(HostView::Errors);
        host.Post(WM_SEARCH_PROGRESS, PROGRESS_HALTED, 0);
    }
}

void MonitorWorker::AbortDownload() {
    m_abort->Abort();
}

void MonitorWorker::StopDownloadNow() {
    m_abort->AbortByUser();
}

void MonitorWorker::Join() {
    // A finished thread stays joinable until joined, so IsRunning can be true after the halt.
    if (m_thread.joinable())
        m_thread.join();
}

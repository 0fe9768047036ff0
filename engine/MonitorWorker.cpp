// SPDX-License-Identifier: Apache-2.0
#include "MonitorWorker.h"

#include "FetchAbort.h"
#include "Messages.h"
#include "MonitorHost.h"
#include "MonitorThread.h"

#include <system_error>

// Runs monitoring on one thread at a time, with one abort object shared by successive runs.
MonitorWorker::MonitorWorker() : m_abort(std::make_unique<FetchAbort>()) {}

MonitorWorker::~MonitorWorker() {
    // Comes before the join, which would otherwise wait for the download to finish by itself.
    AbortDownload();
    Join();
}

void MonitorWorker::Start(MonitorHost& host) {
    Join();
    m_abort->Reset();
    FetchAbort& abort = *m_abort;
    try {
        m_thread = std::thread([&host, &abort] { MonitorThreadProc(host, abort); });
    } catch (const std::system_error&) {
        // No thread: the run ends before it began, and the interface returns to idle.
        host.Post(WM_SEARCH_PROGRESS, PROGRESS_HALTED, 0);
    }
}

void MonitorWorker::AbortDownload() {
    m_abort->Abort();
}

void MonitorWorker::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

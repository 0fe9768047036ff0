// SPDX-License-Identifier: Apache-2.0
#pragma once
// Owns the one monitoring worker thread of a program: starts MonitorThreadProc for a run, can
// abort the download in progress at once, and always joins the thread (the destructor aborts
// and joins). Used on the user-interface thread only.

#include "engine/run/MonitorThread.h"

#include <memory>
#include <thread>

class MonitorHost;
class FetchAbort;

class MonitorWorker {
public:
    MonitorWorker();
    ~MonitorWorker();
    MonitorWorker(const MonitorWorker&) = delete;
    MonitorWorker& operator=(const MonitorWorker&) = delete;

    // Starts a run on a new thread. A thread of an earlier run is joined first; the caller has
    // set the searching flag and filled the document before. When no thread can be had, the
    // run ends before it began: an error entry says why and PROGRESS_HALTED is posted.
    void Start(MonitorHost& host, const MonitorRunConfig& config = {});
    // Ends a download in progress at once and makes later downloads of this run fail fast;
    // the host should have cleared the searching flag first.
    void AbortDownload();
    // The user's second stop: the download in progress ends at once, but what it read is still
    // searched, and its entry says that the user stopped it. The host clears the flag first.
    void StopDownloadNow();
    // Waits for the thread to end; does nothing when none runs.
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    std::unique_ptr<FetchAbort> m_abort;
    std::thread m_thread;
};

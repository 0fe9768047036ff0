// SPDX-License-Identifier: Apache-2.0
#include "engine/fetch/FetchAbort.h"

#include <curl/curl.h>

// Ends downloads and pauses from another thread through flags that stay set until Reset. One mutex
// guards the attached handle, so Detach cannot clear it during a wake-up.
void FetchAbort::Abort() {
    std::lock_guard lock(m_mutex);
    m_byUser.store(false);
    m_aborted.store(true);
    if (m_multi)
        curl_multi_wakeup(m_multi);
    m_cv.notify_all();
}

void FetchAbort::AbortByUser() {
    std::lock_guard lock(m_mutex);
    if (m_aborted.load())
        return; // a close already under way stays one
    m_byUser.store(true);
    m_aborted.store(true);
    if (m_multi)
        curl_multi_wakeup(m_multi);
    m_cv.notify_all();
}

void FetchAbort::Reset() {
    std::lock_guard lock(m_mutex);
    m_aborted.store(false);
    m_byUser.store(false);
}

bool FetchAbort::SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    // The predicate ignores spurious wake-ups and catches an abort made before the wait.
    return !m_cv.wait_for(lock, duration, [this] { return m_aborted.load(); });
}

void FetchAbort::Attach(CURLM* multi) {
    std::lock_guard lock(m_mutex);
    m_multi = multi;
}

void FetchAbort::Detach(CURLM* multi) {
    std::lock_guard lock(m_mutex);
    // A different handle attached since then stays attached.
    if (m_multi == multi)
        m_multi = nullptr;
}

// SPDX-License-Identifier: Apache-2.0
#include "FetchAbort.h"

#include <curl/curl.h>

// Lets one thread end another's sleep or transfer. One mutex guards the flag and the attached
// handle, so Detach cannot clear the handle between the null check and the wakeup.
void FetchAbort::Abort() {
    std::lock_guard lock(m_mutex);
    m_aborted.store(true);
    if (m_multi)
        curl_multi_wakeup(m_multi);
    m_cv.notify_all();
}

void FetchAbort::Reset() {
    std::lock_guard lock(m_mutex);
    m_aborted.store(false);
}

bool FetchAbort::SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    // An abort that came before the call ends the wait at once with false.
    return !m_cv.wait_for(lock, duration, [this] { return m_aborted.load(); });
}

void FetchAbort::Attach(CURLM* multi) {
    std::lock_guard lock(m_mutex);
    m_multi = multi;
}

void FetchAbort::Detach(CURLM* multi) {
    std::lock_guard lock(m_mutex);
    if (m_multi == multi)
        m_multi = nullptr;
}

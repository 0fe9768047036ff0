// SPDX-License-Identifier: Apache-2.0
#include "core/AutoResetEvent.h"

// Keeps the signal as a flag under a mutex, so several Set calls before a Wait count as one.
void AutoResetEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_bSignalled = false;
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_bSignalled; }))
        return false;
    // Cleared under the same lock, so one Set releases one waiter.
    m_bSignalled = false;
    return true;
}

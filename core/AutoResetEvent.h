// SPDX-License-Identifier: Apache-2.0
#pragma once
// An event that releases one waiter and then resets itself; a Set with nobody waiting is kept
// until the next Wait. The email sender sets it, the monitoring worker waits on it.

#include <chrono>
#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    void Set();
    void Reset();
    // Waits until the event is set or the time runs out; true when it was set.
    bool Wait(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The hand-shake values that the status view (or the command-line monitor) shares with the
// worker: the searching flag, the index of the match being mailed and the alert-done event.
// The owner of the user interface owns one; each value has its own lock.

#include "core/AutoResetEvent.h"

#include <mutex>

class MonitorSignals {
public:
    int IsSearching() const;
    void SetSearching(int flag);

    // The record the sender is mailing. The sender sets it; nothing in the program reads it
    // (each alert carries its own copy of the record), but it stays as the shared state's own
    // field, which the sender's tests read.
    int GetAlertMatchIndex() const;
    void SetAlertMatchIndex(int index);

    AutoResetEvent& AlertDoneEvent() { return m_alertDoneEvent; }

private:
    int m_bSearching = 0;
    int m_nAlertMatchIndex = 0;
    mutable std::mutex m_semSearching;
    mutable std::mutex m_semAlertMatchIndex;
    AutoResetEvent m_alertDoneEvent;
};

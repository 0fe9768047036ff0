// SPDX-License-Identifier: Apache-2.0
#include "core/MonitorSignals.h"

// Hands each shared value across threads under its own mutex, so setting one never blocks the
// other, but two calls in a row are not one atomic step.
int MonitorSignals::IsSearching() const {
    std::lock_guard lock(m_semSearching);
    return m_bSearching;
}

void MonitorSignals::SetSearching(int flag) {
    std::lock_guard lock(m_semSearching);
    m_bSearching = flag;
}

int MonitorSignals::GetAlertMatchIndex() const {
    std::lock_guard lock(m_semAlertMatchIndex);
    return m_nAlertMatchIndex;
}

void MonitorSignals::SetAlertMatchIndex(int index) {
    std::lock_guard lock(m_semAlertMatchIndex);
    m_nAlertMatchIndex = index;
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Empties the process-wide settings store, so that nothing a test before loaded or set leaks
// into the next one (for suites that run the program's commands in one process).

#include "core/SettingsStore.h"

inline void ResetSettingsStore() {
    g_webSites.RemoveAll();
    g_searchWords.RemoveAll();
    g_emailSettings.RemoveAll();
    g_searchRate = 10;
    g_emailEnabled = 0;
}

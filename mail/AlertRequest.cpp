// SPDX-License-Identifier: Apache-2.0
#include "AlertRequest.h"

#include "SettingsStore.h"
#include "WexDoc.h"

AlertRequest AlertRequest::FromSettings(const CWexDoc& doc, int recordIndex) {
    AlertRequest request;
    request.recordIndex = recordIndex;
    request.record = doc.GetMatch(recordIndex);
    request.settingsComplete = g_emailSettings.GetCount() > EMAIL_TO;
    if (request.settingsComplete) {
        request.server = g_emailSettings.GetAt(EMAIL_SMTP_SERVER);
        request.from = g_emailSettings.GetAt(EMAIL_FROM);
        request.to = g_emailSettings.GetAt(EMAIL_TO);
    }
    return request;
}

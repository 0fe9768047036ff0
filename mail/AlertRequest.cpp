// SPDX-License-Identifier: Apache-2.0
#include "mail/AlertRequest.h"

#include "core/SettingsStore.h"
#include "core/WexDoc.h"

#include <utility>

AlertRequest AlertRequest::FromSettings(const CWexDoc& doc, int recordIndex,
                                        const SmtpSettings& smtp, int wordIndex) {
    const bool known = wordIndex >= 0 && wordIndex < doc.GetWordCount();
    AlertRequest request = ForRecord(recordIndex, doc.GetMatch(recordIndex),
                                     known ? doc.GetWord(wordIndex) : std::string(), smtp);
    request.wordIndex = known ? wordIndex : -1;
    return request;
}

AlertRequest AlertRequest::ForRecord(int recordIndex, std::string record, std::string word,
                                     const SmtpSettings& smtp) {
    AlertRequest request;
    request.smtp = smtp;
    request.recordIndex = recordIndex;
    request.record = std::move(record);
    request.word = std::move(word);
    request.settingsComplete = g_emailSettings.GetCount() > EMAIL_TO;
    if (request.settingsComplete) {
        request.server = g_emailSettings.GetAt(EMAIL_SMTP_SERVER);
        request.from = g_emailSettings.GetAt(EMAIL_FROM);
        request.to = g_emailSettings.GetAt(EMAIL_TO);
    }
    return request;
}

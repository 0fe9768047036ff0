// SPDX-License-Identifier: Apache-2.0
#include "mail/AlertRequest.h"

#include "core/SettingsStore.h"
#include "core/WexDoc.h"

#include <string_view>

AlertRequest AlertRequest::FromSettings(const CWexDoc& doc, int recordIndex,
                                        const SmtpSettings& smtp) {
    std::string record = doc.GetMatch(recordIndex);
    std::string word = WordOf(doc, record);
    return ForRecord(recordIndex, std::move(record), std::move(word), smtp);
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

std::string AlertRequest::WordOf(const CWexDoc& doc, const std::string& record) {
    std::string found;
    for (const std::string& word : doc.Words()) {
        if (word.size() > found.size() && record.starts_with(word) &&
            std::string_view(record).substr(word.size()).starts_with(" found at "))
            found = word;
    }
    return found;
}

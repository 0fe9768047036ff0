// SPDX-License-Identifier: Apache-2.0
#pragma once
// AlertRequest: one email alert as it was asked for: a copy of the match record and of the
// server, FROM and TO settings taken at that moment, so a later change of the document (a new
// run) or of the settings never changes what an alert already asked for sends. A plain value.

#include "mail/SmtpSettings.h"

#include <QtGlobal>

#include <string>

class CWexDoc;

struct AlertRequest {
    // Whoever asks for the alert may name it; the sender's alertEnded() carries it back.
    quint64 alertId = 0;
    int recordIndex = -1; // where the record stood in the document when it was asked for
    std::string record;
    std::string word;    // the search word the record was found for; empty when not known
    int wordIndex = -1;  // its place in the run's list (-1: not known)
    std::string subject; // the whole subject; empty: made from the record (an alert's own)
    std::string server;
    std::string from;
    std::string to;
    // False when g_emailSettings held fewer than the three entries an alert needs.
    bool settingsComplete = false;
    SmtpSettings smtp; // security, port and login, as they stood too

    // Copies record `recordIndex` of the document, the run's word at `wordIndex` (none when
    // outside the list) and the entries of g_emailSettings now. On the thread that owns
    // g_emailSettings (the user-interface thread).
    static AlertRequest FromSettings(const CWexDoc& doc, int recordIndex,
                                     const SmtpSettings& smtp = {}, int wordIndex = -1);
    // The given record and word with the entries of g_emailSettings now (the same thread).
    static AlertRequest ForRecord(int recordIndex, std::string record, std::string word,
                                  const SmtpSettings& smtp);
};

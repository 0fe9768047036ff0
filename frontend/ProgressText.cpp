// SPDX-License-Identifier: Apache-2.0
#include "frontend/ProgressText.h"

#include "core/Messages.h"
#include "core/WexDoc.h"

namespace ProgressText {

std::string PadSeconds(int seconds) {
    const std::string digits = std::to_string(seconds);
    if (seconds >= 1000)
        return digits;
    if (seconds >= 100)
        return "0" + digits;
    if (seconds >= 10)
        return "00" + digits;
    return "000" + digits;
}

std::string Checking(const std::string& address) {
    return " Checking " + address + " ...";
}

std::string Countdown(int seconds, int attempts, int errors) {
    return " Done  :  Checking next web page in " + PadSeconds(seconds) +
           " secs.  :  Download Attempts " + std::to_string(attempts) + "  :  Download Errors " +
           std::to_string(errors) + " ";
}

std::string Halted(int attempts, int errors) {
    return " Search Halted  :  Download Attempts " + std::to_string(attempts) +
           "  :  Download Errors " + std::to_string(errors) + " ";
}

std::optional<std::string> ForCode(int code, int lParam, CWexDoc& doc) {
    switch (code) {
    case PROGRESS_CHECKING:
        return Checking(doc.GetSite(lParam));
    case PROGRESS_COUNTDOWN:
        return Countdown(lParam, doc.GetDownloadAttempts(), doc.GetDownloadErrors());
    case PROGRESS_HALTED:
        return Halted(doc.GetDownloadAttempts(), doc.GetDownloadErrors());
    case PROGRESS_SENDING_ALERT:
        return std::string(kSendingAlert);
    default:
        return std::nullopt;
    }
}

} // namespace ProgressText

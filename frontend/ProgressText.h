// SPDX-License-Identifier: Apache-2.0
#pragma once
// The status-line texts of a run, shared by the window program and the command-line monitor.

#include <optional>
#include <string>

class CWexDoc;

namespace ProgressText {

inline constexpr const char* kSendingAlert = " Sending email alert...";

// The countdown's seconds with at least four digits: 7 gives 0007, 1500 gives 1500.
std::string PadSeconds(int seconds);
std::string Checking(const std::string& address);
std::string Countdown(int seconds, int attempts, int errors);
std::string Halted(int attempts, int errors);

// The status-line text for a WM_SEARCH_PROGRESS code, read from the document now (the site of
// PROGRESS_CHECKING by the index that came with it); nothing for PROGRESS_POSITION (the
// progress bar's) and for unknown codes.
std::optional<std::string> ForCode(int code, int lParam, CWexDoc& doc);

} // namespace ProgressText

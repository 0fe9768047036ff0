// SPDX-License-Identifier: Apache-2.0
#pragma once
// The program's messages between the worker, the socket and the user interface, with their
// historic numbers. Posted messages are queued; sent ones return once they have been handled.

namespace Msg {
inline constexpr unsigned kUser = 0x0400;
} // namespace Msg

enum : unsigned {
    WM_SEARCH_PROGRESS = Msg::kUser + 5, // worker -> status view; code 2 sent, others posted
    WM_SHOW_MATCH = Msg::kUser + 6,      // worker -> match page view; 0 posted, 1 sent
    WM_SEND_ALERT = Msg::kUser + 7,      // worker -> status view; sent; index of the record
    WM_SMTP_SOCKET = Msg::kUser + 201,   // socket -> its owner; sent; notification code
};

// wParam of WM_SEARCH_PROGRESS.
enum ProgressCode : int {
    PROGRESS_CHECKING = 0,  // lParam: index of the site being checked
    PROGRESS_POSITION = 1,  // lParam: 0, 5, 10, 50, 70 or 100
    PROGRESS_COUNTDOWN = 2, // lParam: seconds to the next download
    PROGRESS_HALTED = 3,
    PROGRESS_SENDING_ALERT = 4,
};

// wParam of WM_SHOW_MATCH.
enum ShowMatchCode : int {
    SHOW_LOCAL_PAGE = 0,
    SHOW_CURRENT_SITE = 1,
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The error-list texts about a download that say why it went wrong: an open failure with the
// reason the fetcher gave, and the entry for a page that answered with an HTTP error status.
// Plain functions, used by the monitoring worker on its thread.

#include <string>

// The start of an open failure's entry, followed by the address.
inline constexpr const char* kUnableToOpen = "Unable to open requested URL - ";

namespace FetchMessages {

// "Unable to open requested URL - ADDRESS (REASON)"; without the brackets when the reason is
// empty.
std::string UnableToOpen(const std::string& address, const std::string& reason);

// "HTTP 404 Not Found - ADDRESS" for a status from 400 to 599 (the standard reason phrase, else
// the one the server sent, else none); empty for any other status.
std::string HttpError(long status, const std::string& serverPhrase, const std::string& address);

} // namespace FetchMessages

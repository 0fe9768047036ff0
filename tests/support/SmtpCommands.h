// SPDX-License-Identifier: Apache-2.0
#pragma once
// The commands the SMTP alert sender writes for the tests' usual settings (FROM
// alerts@example.org, TO me@example.net), as they go over the wire.

#include <string>

namespace SmtpCommands {
inline const std::string kFrom = "alerts@example.org";
inline const std::string kTo = "me@example.net";
inline const std::string kHelo = "HELO example.org\r\n";
inline const std::string kMail = "MAIL FROM: <alerts@example.org>\r\n";
inline const std::string kRcpt = "RCPT TO: <me@example.net>\r\n";
inline const std::string kData = "DATA \r\n";
inline const std::string kQuit = "QUIT\r\n";
} // namespace SmtpCommands

// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpReply: how the sender reads what an SMTP server says: where a reply ends, its code, the
// extensions an EHLO reply offers, and a reply as an entry or a transcript line shows it. Pure
// functions on the lines of one reply (each with its line end, as read).

#include <string>
#include <string_view>
#include <vector>

namespace SmtpReply {

// The text without the CR and LF at its end.
std::string_view WithoutLineEnd(std::string_view line);
// The line that ends a reply: its three-digit code is not followed by "-".
bool IsLastLine(std::string_view line);
// The code of the reply's last line, 0 when that does not begin with three digits.
int Code(const std::vector<std::string>& lines);
// Some line of the reply names STARTTLS (a 530 asking for it rather than for a login).
bool MentionsStartTls(const std::vector<std::string>& lines);
// A line as the transcript shows it: without its line end, control characters as "?".
std::string Shown(std::string_view line);
// A reply as an error entry shows it: the lines joined, the repeated code of continuation lines
// left out, only printable ASCII (anything else becomes "?"). Not cut: see SecretScrubber.
std::string Text(const std::vector<std::string>& lines);

// The extension keywords of an EHLO reply (its lines after the first), in capitals, each with
// its parameters: "AUTH PLAIN LOGIN", "STARTTLS". The old form "AUTH=PLAIN" counts as AUTH.
std::vector<std::string> Extensions(const std::vector<std::string>& lines);
bool Offers(const std::vector<std::string>& extensions, std::string_view keyword);
// The login methods that the AUTH lines name, e.g. {"PLAIN", "LOGIN", "CRAM-MD5"}.
std::vector<std::string> AuthMethods(const std::vector<std::string>& extensions);

} // namespace SmtpReply

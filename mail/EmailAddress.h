// SPDX-License-Identifier: Apache-2.0
#pragma once
// EmailAddress: the check an email address passes before it goes into an SMTP command or a
// header line, where "<", ">", white space or a control character would change what the
// command says. Pure functions.

#include <string>
#include <string_view>

class EmailAddress {
public:
    // Longest address taken (RFC 5321 allows 256 octets for a path, brackets included).
    static constexpr std::size_t kMaxLength = 254;

    // Empty when the address can be used; otherwise what is wrong with it, as the end of a
    // sentence: "is empty", "holds a space", ...
    static std::string Problem(std::string_view address);
    static bool IsUsable(std::string_view address) { return Problem(address).empty(); }
};

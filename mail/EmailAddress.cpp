// SPDX-License-Identifier: Apache-2.0
#include "mail/EmailAddress.h"

// Tests the address in a fixed order and gives the first fault found, so an over-long one with a
// space reports its length.
std::string EmailAddress::Problem(std::string_view address) {
    if (address.empty())
        return "is empty";
    if (address.size() > kMaxLength)
        return "is longer than " + std::to_string(kMaxLength) + " characters";
    if (address.find_first_of("<>") != std::string_view::npos)
        return "holds a \"<\" or \">\"";
    if (address.find_first_of(" \t") != std::string_view::npos)
        return "holds a space";
    for (const char ch : address) {
        // Unsigned, so a byte of 0x80 or more does not turn negative and count as a control
        // character.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return "holds a control character";
    }
    return {};
}

// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpServerAddress.h"

#include <charconv>

namespace {

// Writes port only on success, so the caller's default survives a bad text. "587" passes; "",
// "+25", "25x" and "70000" fail.
bool ParsePort(const std::string& text, int& port) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes a sign; a port is digits only.
    if (text.empty() || text.size() > 5 || text.front() < '0' || text.front() > '9' ||
        std::from_chars(text.data(), end, value).ptr != end || value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace

// Each early return leaves valid false even when host is already filled in, so valid has to be
// tested before the other fields are used.
SmtpServerAddress SmtpServerAddress::Parse(const std::string& entry) {
    SmtpServerAddress server;
    if (entry.empty())
        return server;
    if (entry.front() == '[') {
        const std::size_t close = entry.find(']');
        if (close == std::string::npos)
            return server;
        // For "[::1]:587" the bracket closes at 4, which gives the host "::1" and the rest ":587".
        // An empty rest keeps the default port and portGiven false.
        server.host = entry.substr(1, close - 1);
        const std::string rest = entry.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), server.port)))
            return server;
        server.portGiven = !rest.empty();
    } else {
        const std::size_t colon = entry.find(':');
        // Two or more colons: a bare IPv6 literal, on the standard port.
        if (colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos) {
            server.host = entry.substr(0, colon);
            if (!ParsePort(entry.substr(colon + 1), server.port))
                return server;
            server.portGiven = true;
        } else {
            server.host = entry;
        }
    }
    // Entries such as "[]" and ":25" parse this far but name no host, so they stay invalid.
    server.valid = !server.host.empty();
    return server;
}

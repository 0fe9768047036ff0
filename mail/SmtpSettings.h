// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpSettings: how email alerts reach the server beyond the four entries of email.dat: the
// connection security, the port when the server entry names none, and the login name. Kept in
// preferences.conf (keys smtp.security, smtp.port, smtp.user); no entry means the historic plain
// exchange on port 25. The password is never part of it (see PasswordSource). A plain value.

#include <optional>
#include <string>
#include <string_view>

class Preferences;

enum class SmtpSecurity { None, StartTls, Tls };

struct SmtpSettings {
    SmtpSecurity security = SmtpSecurity::None;
    int port = 0;     // 0: the default port of the security
    std::string user; // empty: no login
    // A preferences entry that does not read as a setting, e.g. "smtp.security = startls";
    // an alert is then not sent rather than sent less safely than asked.
    std::string problem;

    static SmtpSettings FromPreferences(const Preferences& preferences);
    // Writes the three keys; a default value removes its key, so an untouched file stays so.
    void ToPreferences(Preferences& preferences) const;

    // The names ParseSecurity takes, for the texts that list them.
    static constexpr const char* kSecurityNames = "none, starttls or tls";
    // "none", "starttls", "tls" (ASCII case ignored); nothing for anything else.
    static std::optional<SmtpSecurity> ParseSecurity(std::string_view text);
    static const char* SecurityName(SmtpSecurity security);
    // 25 for none, 587 for STARTTLS, 465 for TLS on connect.
    static int DefaultPort(SmtpSecurity security);
    // The port to use when the server entry names none.
    int PortWithoutEntry() const { return port > 0 ? port : DefaultPort(security); }
    // EHLO and the extensions instead of the historic HELO exchange.
    bool IsExtended() const { return security != SmtpSecurity::None || !user.empty(); }
};

// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpSettings.h"

#include "core/AsciiCase.h"
#include "core/Preferences.h"

#include <charconv>

// Starts from the defaults and overwrites only what reads correctly. A bad entry leaves its field
// at the default and fills problem, so a caller has to look at problem before relying on the rest.
SmtpSettings SmtpSettings::FromPreferences(const Preferences& preferences) {
    SmtpSettings settings;
    if (const auto security = preferences.Get(PreferenceKeys::kSmtpSecurity)) {
        if (const auto parsed = ParseSecurity(*security))
            settings.security = *parsed;
        else
            settings.problem = std::string(PreferenceKeys::kSmtpSecurity) + " = " + *security +
                               " is not " + kSecurityNames;
    }
    if (const auto port = preferences.Get(PreferenceKeys::kSmtpPort)) {
        int value = 0;
        const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
        // The whole text must be consumed, so "25x" fails, and the error code catches numbers too
        // large for int. A port problem is recorded only if the security entry has not already
        // left one.
        if (error == std::errc() && end == port->data() + port->size() && value >= 1 &&
            value <= 65535)
            settings.port = value;
        else if (settings.problem.empty())
            settings.problem =
                std::string(PreferenceKeys::kSmtpPort) + " = " + *port + " is not a port number";
    }
    settings.user = preferences.GetOr(PreferenceKeys::kSmtpUser, "");
    return settings;
}

// The counterpart of FromPreferences: a missing key reads back as the default that caused its
// removal. The problem text is not written.
void SmtpSettings::ToPreferences(Preferences& preferences) const {
    if (security == SmtpSecurity::None)
        preferences.Remove(PreferenceKeys::kSmtpSecurity);
    else
        preferences.Set(PreferenceKeys::kSmtpSecurity, SecurityName(security));
    if (port > 0)
        preferences.Set(PreferenceKeys::kSmtpPort, std::to_string(port));
    else
        preferences.Remove(PreferenceKeys::kSmtpPort);
    if (user.empty())
        preferences.Remove(PreferenceKeys::kSmtpUser);
    else
        preferences.Set(PreferenceKeys::kSmtpUser, user);
}

std::optional<SmtpSecurity> SmtpSettings::ParseSecurity(std::string_view text) {
    if (AsciiCase::Equal(text, "none"))
        return SmtpSecurity::None;
    if (AsciiCase::Equal(text, "starttls"))
        return SmtpSecurity::StartTls;
    if (AsciiCase::Equal(text, "tls"))
        return SmtpSecurity::Tls;
    return std::nullopt;
}

// These spellings are what ToPreferences stores, so ParseSecurity has to accept each of them.
const char* SmtpSettings::SecurityName(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::StartTls:
        return "starttls";
    case SmtpSecurity::Tls:
        return "tls";
    default:
        return "none";
    }
}

// PortWithoutEntry comes here only when no positive port is set; a configured port wins over the
// security's default.
int SmtpSettings::DefaultPort(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::StartTls:
        return 587;
    case SmtpSecurity::Tls:
        return 465;
    default:
        return 25;
    }
}

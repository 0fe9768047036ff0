// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpSettings.h"

#include "core/Preferences.h"

#include <charconv>

namespace {

bool EqualsAsciiIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

SmtpSettings SmtpSettings::FromPreferences(const Preferences& preferences) {
    SmtpSettings settings;
    if (const auto security = preferences.Get(PreferenceKeys::kSmtpSecurity)) {
        if (const auto parsed = ParseSecurity(*security))
            settings.security = *parsed;
        else
            settings.problem = std::string(PreferenceKeys::kSmtpSecurity) + " = " + *security +
                               " is not none, starttls or tls";
    }
    if (const auto port = preferences.Get(PreferenceKeys::kSmtpPort)) {
        int value = 0;
        const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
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
    if (EqualsAsciiIgnoringCase(text, "none"))
        return SmtpSecurity::None;
    if (EqualsAsciiIgnoringCase(text, "starttls"))
        return SmtpSecurity::StartTls;
    if (EqualsAsciiIgnoringCase(text, "tls"))
        return SmtpSecurity::Tls;
    return std::nullopt;
}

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

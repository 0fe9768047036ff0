// SPDX-License-Identifier: Apache-2.0
#include "mail/PasswordSourceChoice.h"

#include "mail/FilePasswordSource.h"
#include "mail/KeychainPasswordSource.h"

#include <cstdlib>

namespace PasswordSourceChoice {

namespace {

// A variable that is set but empty counts as not set: the result is then nullptr, which tells the
// callers to go on to their next source.
std::unique_ptr<PasswordSource> FromVariable() {
    if (const char* file = std::getenv(kPasswordFileVariable); file != nullptr && *file != '\0')
        return std::make_unique<FilePasswordSource>(file);
    return nullptr;
}

} // namespace

std::unique_ptr<PasswordSource> ForCommandLine(const std::string& fileOption) {
    if (!fileOption.empty())
        return std::make_unique<FilePasswordSource>(fileOption);
    // The variable is asked before systemd's credential, so setting it overrides a credential that
    // the service has.
    if (auto variable = FromVariable())
        return variable;
    // An empty path means that there is no credential. Only this path is built with Check::AsItIs;
    // the files named by the option or the variable get the default check.
    if (std::string credential = FilePasswordSource::CredentialPath(); !credential.empty())
        return std::make_unique<FilePasswordSource>(std::move(credential),
                                                    FilePasswordSource::Check::AsItIs);
    // The last choice has no condition, so the caller gets a source in every case, never nullptr.
    return std::make_unique<KeychainPasswordSource>();
}

std::unique_ptr<PasswordSource> ForDesktop() {
    if (auto variable = FromVariable())
        return variable;
    return std::make_unique<KeychainPasswordSource>();
}

SmtpSettings SettingsForRun(const Preferences& preferences,
                            const std::optional<std::string>& security,
                            const std::optional<std::string>& user) {
    SmtpSettings settings = SmtpSettings::FromPreferences(preferences);
    if (security) {
        if (const auto parsed = SmtpSettings::ParseSecurity(*security)) {
            settings.security = *parsed;
            // The option decides the security; a bad preferences entry for it no longer counts.
            if (settings.problem.starts_with("smtp.security"))
                settings.problem.clear();
        } else {
            // The name could not be parsed: settings.security keeps the value from the
            // preferences, and this text replaces a problem found there.
            settings.problem =
                "--smtp-security " + *security + " is not " + SmtpSettings::kSecurityNames;
        }
    }
    // An option that is given but empty also replaces the stored user; SmtpAlertSender then sends
    // without a login.
    if (user)
        settings.user = *user;
    return settings;
}

} // namespace PasswordSourceChoice

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Which password source a program uses for the SMTP login, and the SMTP settings of one run:
// preferences.conf with tarvolk-cli's options over it. Plain functions.

#include "mail/PasswordSource.h"
#include "mail/SmtpSettings.h"

#include <memory>
#include <optional>
#include <string>

class Preferences;

namespace PasswordSourceChoice {

// The environment variable that names a password file when no option does.
inline constexpr const char* kPasswordFileVariable = "TARVOLK_SMTP_PASSWORD_FILE";

// tarvolk-cli: the file of `fileOption`, else of $TARVOLK_SMTP_PASSWORD_FILE (both must be
// readable by their owner only), else systemd's credential smtp-password, else the secret store.
std::unique_ptr<PasswordSource> ForCommandLine(const std::string& fileOption);
// The window program: the file of $TARVOLK_SMTP_PASSWORD_FILE (where no secret store runs),
// else the secret store.
std::unique_ptr<PasswordSource> ForDesktop();

// The settings of preferences.conf, with the options of one run over them; an unknown security
// name leaves a problem (nothing is then sent).
SmtpSettings SettingsForRun(const Preferences& preferences,
                            const std::optional<std::string>& security,
                            const std::optional<std::string>& user);

} // namespace PasswordSourceChoice

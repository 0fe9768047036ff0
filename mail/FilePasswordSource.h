// SPDX-License-Identifier: Apache-2.0
#pragma once
// FilePasswordSource: the password as the first line of a file, for tarvolk-cli where no
// secret store is reachable. A file named by the user must be readable by its owner only (a
// file that its group or others may read is refused, saying so); systemd's credentials
// ($CREDENTIALS_DIRECTORY) are protected by systemd and taken as they are. The file is read
// anew at each alert, so a changed password needs no restart.

#include "mail/PasswordSource.h"

class FilePasswordSource : public PasswordSource {
public:
    // The credential's name under $CREDENTIALS_DIRECTORY (LoadCredential=smtp-password:...).
    static constexpr const char* kCredentialName = "smtp-password";
    static constexpr std::size_t kMaxBytes = 4096;

    enum class Check { OwnerOnly, AsItIs };
    explicit FilePasswordSource(std::string path, Check check = Check::OwnerOnly);

    // $CREDENTIALS_DIRECTORY/smtp-password when that file exists; empty otherwise.
    static std::string CredentialPath();

    void Fetch(const std::string& user, const std::string& server, Done done) override;
    // The password, or nothing and the reason in `problem`.
    std::optional<std::string> Read(std::string& problem) const;

private:
    std::string m_path;
    Check m_check;
};

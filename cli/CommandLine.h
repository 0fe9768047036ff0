// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command line of tarvolk-cli:
//   tarvolk-cli [--data-dir DIR] [--once] [--rate SECONDS] [--smtp-security none|starttls|tls]
//               [--smtp-user NAME] [--smtp-password-file FILE] [--test-email] [--help]
//               [--version]

#include "Limits.h"

#include <optional>
#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, BadUsage };

    Action action = Action::Run;
    std::string dataDir;     // empty: the usual data directory
    bool once = false;       // stop after every site has had one attempt
    std::optional<int> rate; // replaces the search rate for this run
    std::string problem;     // what was wrong, for BadUsage
    // Email settings for this run, over preferences.conf; nothing is saved.
    std::optional<std::string> smtpSecurity; // "none", "starttls" or "tls"
    std::optional<std::string> smtpUser;
    std::string smtpPasswordFile; // empty: TARVOLK_SMTP_PASSWORD_FILE, credentials, secret store
    bool testEmail = false;       // send one test email, show the exchange, exit

    static constexpr int kMaxRate = Limits::kMaxRate;

    static CommandLine Parse(int argc, const char* const* argv);
    static std::string Usage();
};

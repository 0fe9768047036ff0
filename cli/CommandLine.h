// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command line of tarvolk-cli:
//   tarvolk-cli [--data-dir DIR] [--once] [--rate SECONDS] [--mode source|text|rendered]
//               [--rule once|new-lines|appears] [--notify] [--new-only] [--status] [--smtp-security
//               none|starttls|tls]
//               [--smtp-user NAME] [--smtp-password-file FILE] [--test-email] [--help]
//               [--version]
//   tarvolk-cli [--data-dir DIR] --history [--since DATE]
//   tarvolk-cli [--data-dir DIR] (--add-site URL | --remove-site URL | --add-word WORD |
//               --remove-word WORD | --list | --site-option URL KEY=VALUE |
//               --import-cookies FILE | --forget-login URL | --add-channel URL |
//               --remove-channel URL | --list-channels)...
//   tarvolk-cli [--data-dir DIR] --test-channel URL

#include "core/Limits.h"
#include "engine/run/AlertRule.h"
#include "engine/run/MatchMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    // Edit: the list commands, which change or show the lists and run no monitor; History:
    // print the kept history.
    enum class Action { Run, Edit, History, Help, Version, BadUsage };

    // One list command, in the order given.
    struct ListStep {
        enum class Op {
            AddSite,
            RemoveSite,
            AddWord,
            RemoveWord,
            List,
            SiteOption,
            WordOption,
            ImportCookies,
            ForgetLogin,
            AddChannel,
            RemoveChannel,
            ListChannels,
            SetEmail,
            EmailSwitch
        };
        Op op;
        std::string text;  // the address, word, file or channel URL; empty for List
        std::string value; // SiteOption's KEY=VALUE, WordOption's option
        // SetEmail: the server, FROM and TO; EmailSwitch: "on" or "off".
        std::vector<std::string> values = {};
    };

    Action action = Action::Run;
    std::string program = "tarvolk-cli"; // as it was started (argv[0]), for hints and the help
    std::string dataDir;                 // empty: the usual data directory
    bool once = false;                   // stop after every site has had one attempt
    std::optional<int> rate;             // replaces the search rate for this run
    std::optional<MatchMode> mode;       // replaces match.mode of preferences.conf for this run
    std::optional<AlertRule> rule;       // replaces alerts.rule of preferences.conf for this run
    std::string problem;                 // what was wrong, for BadUsage
    std::vector<ListStep> listSteps;     // for Edit
    bool notify = false;                 // desktop notifications for this run
    bool newOnly = false;                // alert only on lines not seen before, for this run
    bool status = false;                 // print the per-site status table after each round
    std::optional<std::int64_t> since;   // for History: entries from this moment on
    // Email settings for this run, over preferences.conf; nothing is saved.
    std::optional<std::string> smtpSecurity; // "none", "starttls" or "tls"
    std::optional<std::string> smtpUser;
    std::string smtpPasswordFile; // empty: TARVOLK_SMTP_PASSWORD_FILE, credentials, secret store
    bool testEmail = false;       // send one test email, show the exchange, exit
    std::string testChannel;      // send one test alert to this channel URL, exit

    static constexpr int kMaxRate = Limits::kMaxRate;

    // Reads the arguments by the options of CommandLineOptions() (on Qt's command-line parser;
    // the bytes of each argument are kept as given).
    static CommandLine Parse(int argc, const char* const* argv);
    // The help of --help, written from the same table, naming the program as `program`.
    static std::string Usage(const std::string& program);
};

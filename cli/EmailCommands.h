// SPDX-License-Identifier: Apache-2.0
#pragma once
// tarvolk-cli's email commands, run among the list commands: --set-email (the SMTP server, the
// FROM and the TO address) and --email on|off (the switch), on email.dat by the rules of the
// Setup Email Alerts dialog: no line breaks, at most 50 characters a field, plain addresses,
// and no alerts switched on without both. Saved at the end, with the lists. Main thread only.

#include "cli/CommandLine.h"
#include "core/StringList.h"

#include <string>

class EmailCommands {
public:
    // Reads email.dat; `program` is the program as started, for the command a refusal names.
    explicit EmailCommands(std::string program);

    static bool Handles(CommandLine::ListStep::Op op);
    // Applies one step; what it did, or why it was refused (false), goes into `message`.
    bool Apply(const CommandLine::ListStep& step, std::string& message);
    // Saves email.dat when a step changed it; false with the reason in `problem`.
    bool Save(std::string& problem);

    // For --test-email: what is missing from the email settings to send one, with the command
    // that fills it; empty when the server and both addresses are there.
    static std::string MissingForTest(const std::string& program);

private:
    std::string Field(int index) const;
    bool Enabled() const;

    std::string m_program;
    StringList m_settings; // server, FROM, TO, "email on" or "email off"
    std::string m_loadProblem;
    bool m_changed = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// tarvolk-cli's list commands (--add-site, --remove-site, --add-word, --remove-word, --list):
// the web site and word lists changed by the dialogs' own rules (ListRules) through the settings
// store and its saves, and the hint a new user gets when a list is empty. Main thread only.

#include "cli/CommandLine.h"
#include "frontend/ListRules.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ListCommands {

// Runs the steps in order on the lists of the data directory (made when it is missing) and
// saves the lists they changed once every step has worked. What each step did goes to `out`;
// a refusal or a failed save to `err`, and nothing is saved then. Returns the exit status:
// 0, or 1 when a step was refused or a save failed.
// `program` is the program as it was started, for the commands a refusal names.
int Run(const std::vector<CommandLine::ListStep>& steps, const std::string& program, std::FILE* out,
        std::FILE* err);

// For a list found empty at the start of a run: where its file is and the command that fills
// it. `dataDirArgument` is the --data-dir given, or empty; `program` the program as it was
// started, so that the command works as typed.
std::string FirstRunHint(ListRules::Kind kind, const std::string& dataDirArgument,
                         const std::string& program);

} // namespace ListCommands

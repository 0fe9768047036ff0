// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command line of tarvolk-cli:
//   tarvolk-cli [--data-dir DIR] [--once] [--rate SECONDS] [--help] [--version]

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

    static constexpr int kMaxRate = Limits::kMaxRate;

    static CommandLine Parse(int argc, const char* const* argv);
    static std::string Usage();
};

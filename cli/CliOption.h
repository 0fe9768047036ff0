// SPDX-License-Identifier: Apache-2.0
#pragma once
// One option of tarvolk-cli's command line: its name, the values it takes, its help and how it
// sets the parsed CommandLine. CommandLineOptions() is the table of them, in the order of the
// help; CommandLine::Parse reads the arguments by it and CommandLine::Usage writes the help from
// it, so a new option is one field of CommandLine and one row of the table.

#include <functional>
#include <string>
#include <vector>

struct CommandLine;

struct CliOption {
    // Which call an option belongs to: any call (--data-dir, --help), a monitoring run, the
    // history, or a list command (which runs no monitor; the help shows these apart).
    enum class Use { Any, Run, History, List };

    std::string name;                // without the leading "--"
    std::vector<std::string> values; // the names of the values it takes, in order; none: a switch
    Use use = Use::Run;
    std::string help;    // its help text, lines ended by '\n' as they are to be shown
    std::string missing; // the problem when its values are missing
    // Applies one occurrence, with as many values as `values` names. Returns the problem, or an
    // empty string when the values are good.
    std::function<std::string(CommandLine&, const std::vector<std::string>&)> apply;
};

// Every option of tarvolk-cli, in the order the help shows them.
const std::vector<CliOption>& CommandLineOptions();

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs a shell command line for the install test and collects what it wrote on standard output.

#include <string>

namespace Command {

struct Result {
    int status = -1; // the exit status, or -1 when the command did not end normally
    std::string output;
};

// Runs `commandLine` through /bin/sh; standard error is left alone (add 2>&1 to collect it).
Result Run(const std::string& commandLine);

// `text` as one single-quoted shell word.
std::string Quote(const std::string& text);

} // namespace Command

// SPDX-License-Identifier: Apache-2.0
#pragma once
// `tarvolk-cli --test-email`: one message through the email settings as they stand (email.dat
// as loaded, preferences.conf, the run's options), the exchange printed on standard output as
// it happens, then the verdict. Runs the Qt event loop of the QCoreApplication that must exist.

#include "cli/CommandLine.h"

class Preferences;

namespace TestEmailCommand {

// 0 when the message went out, 1 when not.
int Run(const CommandLine& line, const Preferences& preferences);

} // namespace TestEmailCommand

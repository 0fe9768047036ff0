// SPDX-License-Identifier: Apache-2.0
#pragma once
// tarvolk-cli's alert channel commands: --add-channel, --remove-channel and --list-channels
// change or show channels.txt beside the list commands (saved once every step has worked), and
// --test-channel sends one test alert. A URL is always shown with its secrets masked. Main
// thread only.

#include "cli/CommandLine.h"
#include "core/ChannelList.h"

#include <cstdio>
#include <string>

class ChannelCommands {
public:
    static bool Handles(CommandLine::ListStep::Op op);

    // Reads channels.txt; false, with what went wrong on `err`, when it cannot.
    bool Load(std::FILE* err);
    // One step; false, with what was refused on `err`, when it was.
    bool Apply(const CommandLine::ListStep& step, std::FILE* out, std::FILE* err);
    // Saves channels.txt when a step changed it; false, with the reason on `err`, when it
    // could not be saved.
    bool Save(std::FILE* err) const;

    // --test-channel: 0 when the test alert was delivered, 1 when not. Runs the Qt event loop
    // of the QCoreApplication that must exist.
    static int Test(const std::string& url, std::FILE* out, std::FILE* err);

private:
    ChannelList m_list;
    bool m_loaded = false;
    bool m_changed = false;
};

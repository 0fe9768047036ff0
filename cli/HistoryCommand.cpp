// SPDX-License-Identifier: Apache-2.0
#include "cli/HistoryCommand.h"

#include "cli/TerminalText.h"
#include "core/HistoryFile.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace HistoryCommand {

// Writes the history entries selected by `since` to `out` as one block, and notes and problems to
// `err`. Having no history file at all counts as success and returns 0; a problem while reading
// returns 1, after the readable entries are out.
int Run(std::optional<std::int64_t> since, std::FILE* out, std::FILE* err) {
    const HistoryFile history;
    bool any = false;
    for (const std::string& file : history.Files()) {
        // With an error code exists() does not throw; a file that cannot be examined counts as
        // absent.
        std::error_code ec;
        any = any || std::filesystem::exists(file, ec);
    }
    if (!any) {
        const std::string text = "tarvolk-cli: no history yet (" + history.Path() + ")\n";
        std::fwrite(text.data(), 1, text.size(), err);
        return 0;
    }
    std::string lines;
    std::string problem;
    for (const HistoryEntry& entry : history.Read(since, &problem))
        lines +=
            TerminalText::Escape(entry.time) + "  " + TerminalText::Escape(entry.record) + "\n";
    std::fwrite(lines.data(), 1, lines.size(), out);
    std::fflush(out);
    // What could be read is shown; a file left out makes the status 1.
    if (problem.empty())
        return 0;
    const std::string text = "tarvolk-cli: " + TerminalText::Escape(problem) + "; it is left out\n";
    std::fwrite(text.data(), 1, text.size(), err);
    return 1;
}

} // namespace HistoryCommand

// SPDX-License-Identifier: Apache-2.0
#include "cli/HistoryCommand.h"

#include "cli/TerminalText.h"
#include "core/HistoryFile.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace HistoryCommand {

int Run(std::optional<std::int64_t> since, std::FILE* out, std::FILE* err) {
    const HistoryFile history;
    bool any = false;
    for (const std::string& file : history.Files()) {
        std::error_code ec;
        any = any || std::filesystem::exists(file, ec);
    }
    if (!any) {
        const std::string text = "tarvolk-cli: no history yet (" + history.Path() + ")\n";
        std::fwrite(text.data(), 1, text.size(), err);
        return 0;
    }
    std::string lines;
    for (const HistoryEntry& entry : history.Read(since))
        lines +=
            TerminalText::Escape(entry.time) + "  " + TerminalText::Escape(entry.record) + "\n";
    std::fwrite(lines.data(), 1, lines.size(), out);
    std::fflush(out);
    return 0;
}

} // namespace HistoryCommand

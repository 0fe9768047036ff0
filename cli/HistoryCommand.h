// SPDX-License-Identifier: Apache-2.0
#pragma once
// tarvolk-cli --history [--since DATE]: the kept history of match records, printed oldest first,
// one record a line with its time in front. Main thread only.

#include <cstdint>
#include <cstdio>
#include <optional>

namespace HistoryCommand {

// Prints the entries of the data directory's history (from `since` on, seconds since the epoch,
// when given) to `out`; says on `err` when there is no history yet. Returns the exit status, 0.
int Run(std::optional<std::int64_t> since, std::FILE* out, std::FILE* err);

} // namespace HistoryCommand

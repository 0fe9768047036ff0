// SPDX-License-Identifier: Apache-2.0
#pragma once
// Date and time as ISO 8601 text, as the history file keeps it: local time with its offset from
// UTC, "2024-05-01T14:03:07+02:00". Plain functions; the local time zone is the process's.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace IsoTime {

// The moment in local time with its offset, to the second.
std::string FormatLocal(std::time_t moment);

// Seconds since 1970-01-01T00:00:00Z of "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or
// "YYYY-MM-DDTHH:MM:SS" (a blank may stand for the T), each optionally followed by "Z" or an
// offset "+HH:MM", "-HH:MM", "+HHMM" or "+HH". Without an offset the text is local time. Nothing
// for any other text or an impossible date.
std::optional<std::int64_t> Parse(std::string_view text);

} // namespace IsoTime

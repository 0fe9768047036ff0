// SPDX-License-Identifier: Apache-2.0
#include "session/QuietHours.h"

#include <ctime>

namespace {

// "HH:MM" as minutes after midnight.
std::optional<int> Minutes(const std::string& text) {
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

} // namespace

// Splits at the first dash and leaves the strict check to Minutes: a second dash or a stray space
// lands in a half that Minutes refuses, and one bad half refuses the whole text. "22:00-07:00"
// gives 1320 and 420.
std::optional<QuietHours> QuietHours::Parse(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    const std::optional<int> begin = Minutes(text.substr(0, dash));
    const std::optional<int> end = Minutes(text.substr(dash + 1));
    if (!begin || !end)
        return std::nullopt;
    return QuietHours(*begin, *end);
}

std::optional<std::int64_t> QuietHours::EndIfQuiet(std::int64_t now) const {
    if (m_begin == m_end)
        return std::nullopt;
    const std::time_t moment = static_cast<std::time_t>(now);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return std::nullopt;
    const int minute = local.tm_hour * 60 + local.tm_min;
    const bool overMidnight = m_end < m_begin;
    // The end minute is already outside the span. With 22:00-07:00, 23:30 is 1410 and quiet by the
    // first test, 06:59 is 419 and quiet by the second, and 07:00 is 420 and passes neither.
    const bool quiet = overMidnight ? (minute >= m_begin || minute < m_end)
                                    : (minute >= m_begin && minute < m_end);
    if (!quiet)
        return std::nullopt;
    // The end today, or tomorrow when the span runs over midnight and has not reached it yet.
    std::tm end = local;
    end.tm_hour = m_end / 60;
    end.tm_min = m_end % 60;
    end.tm_sec = 0;
    // Before midnight the end lies on the next day. A day past the month's last is fine, as mktime
    // carries it into the next month.
    if (overMidnight && minute >= m_begin)
        end.tm_mday += 1;
    end.tm_isdst = -1; // mktime finds whether summer time holds then
    return static_cast<std::int64_t>(std::mktime(&end));
}

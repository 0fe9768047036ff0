// SPDX-License-Identifier: Apache-2.0
#include "core/IsoTime.h"

#include <chrono>
#include <cstdio>

namespace IsoTime {

namespace {

// Seconds since the epoch of a civil date and time read as UTC; nothing for an impossible date.
std::optional<std::int64_t> CivilSeconds(int year, int month, int day, int hour, int minute,
                                         int second) {
    using namespace std::chrono;
    // The casts are needed because month and day are built from unsigned values. A day such as 30
    // February can be built and is caught by ok() below.
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Second 60 is let through for a leap second and counts as the first second of the next
    // minute. Negative values are not tested for; Digits never yields one.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// Both variants fill the caller's own struct, not a shared static one, so threads do not overwrite
// each other's result. They take their arguments in opposite order and report success differently.
bool LocalParts(std::time_t moment, std::tm& parts) {
#ifdef _WIN32
    return ::localtime_s(&parts, &moment) == 0;
#else
    return ::localtime_r(&moment, &parts) != nullptr;
#endif
}

// Reads `count` decimal digits at `pos`, moving past them.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    // Checked before any character is read, so a text that ends early is refused. On failure `pos`
    // stays where it was, though `value` may already be changed.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// Steps past `c` only when it is the next character; the end of the text counts as a mismatch.
bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::string FormatLocal(std::time_t moment) {
    std::tm parts{};
    if (!LocalParts(moment, parts))
        return {};
    // The offset is what the local clock shows less what UTC shows at that moment.
    const std::optional<std::int64_t> asUtc =
        CivilSeconds(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min, parts.tm_sec);
    // For a local clock at 14:03:07 when UTC is 12:03:07 the difference is 7200 s, giving +02:00.
    const long offset = asUtc ? static_cast<long>(*asUtc - static_cast<std::int64_t>(moment)) : 0;
    // Hours and minutes come from the magnitude and the sign is printed apart. At -19800 s that is
    // 330 minutes, so -05:30; dividing the negative number would put a second minus sign before
    // the minutes.
    const long offsetMinutes = (offset < 0 ? -offset : offset) / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, offset < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}

// Reads from left to right with one shared position: date, optional time, optional zone. Each part
// must match in full, and anything left over makes the whole text invalid.
std::optional<std::int64_t> Parse(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, pos, 4, year) || !Expect(text, pos, '-') || !Digits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !Digits(text, pos, 2, day))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        ++pos;
        if (!Digits(text, pos, 2, hour) || !Expect(text, pos, ':') || !Digits(text, pos, 2, minute))
            return std::nullopt;
        // Seconds are optional, but once their colon is there two digits must follow. The comma
        // expression steps past the colon first.
        if (pos < text.size() && text[pos] == ':' && !(++pos, Digits(text, pos, 2, second)))
            return std::nullopt;
    }
    // Worked out for local times too, since it refuses impossible dates that mktime would quietly
    // turn into another day.
    const std::optional<std::int64_t> civil = CivilSeconds(year, month, day, hour, minute, second);
    if (!civil)
        return std::nullopt;

    if (pos == text.size()) {
        // Local time: let the C library find the offset in force then.
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = second;
        // A negative value asks mktime to decide whether daylight saving time applies; 0 would
        // claim standard time and shift summer times.
        parts.tm_isdst = -1;
        const std::time_t moment = std::mktime(&parts);
        if (moment == static_cast<std::time_t>(-1))
            return std::nullopt;
        return static_cast<std::int64_t>(moment);
    }
    // Z must be the last character; the civil time is then already UTC.
    if (text[pos] == 'Z')
        return pos + 1 == text.size() ? civil : std::nullopt;
    if (text[pos] != '+' && text[pos] != '-')
        return std::nullopt;
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int offsetHours = 0, offsetMinutes = 0;
    if (!Digits(text, pos, 2, offsetHours))
        return std::nullopt;
    if (pos < text.size()) {
        // The colon is optional, so +02:00 and +0200 read the same. A colon with no minutes after
        // it is refused.
        if (text[pos] == ':')
            ++pos;
        if (!Digits(text, pos, 2, offsetMinutes))
            return std::nullopt;
    }
    if (pos != text.size() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted: 14:03:07+02:00 is
    // 12:03:07 UTC, and a negative offset adds.
    return *civil - sign * (offsetHours * 3600 + offsetMinutes * 60);
}

} // namespace IsoTime

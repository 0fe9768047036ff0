// SPDX-License-Identifier: Apache-2.0
#pragma once
// The quiet hours of a channel (`?quiet=22:00-07:00` on its URL): a daily span of local time in
// which its alerts wait in the outbox, to go out together when it ends. A span that ends before
// it begins runs over midnight; "HH:MM-HH:MM" with equal ends is no quiet at all. A plain value.

#include <cstdint>
#include <optional>
#include <string>

class QuietHours {
public:
    // Nothing for a text that is not "HH:MM-HH:MM" (hours 0 to 23, minutes 0 to 59).
    static std::optional<QuietHours> Parse(const std::string& text);

    // When the quiet hours that `now` falls in end (seconds since the epoch); nothing when
    // `now` is outside them. Local time of the process's time zone.
    std::optional<std::int64_t> EndIfQuiet(std::int64_t now) const;

private:
    QuietHours(int begin, int end) : m_begin(begin), m_end(end) {}
    int m_begin; // minutes after midnight
    int m_end;
};

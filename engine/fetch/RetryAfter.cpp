// SPDX-License-Identifier: Apache-2.0
#include "engine/fetch/RetryAfter.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace RetryAfter {

std::optional<std::time_t> Until(std::string_view value, std::time_t now) {
    if (value.empty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t seconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), seconds);
        // A number too long to read is as far off as any; the caller bounds the wait.
        if (error == std::errc::result_out_of_range)
            seconds = INT32_MAX;
        else if (error != std::errc() || end != value.data() + value.size())
            return std::nullopt;
        return now + static_cast<std::time_t>(std::min<std::int64_t>(seconds, INT32_MAX));
    }
    // libcurl reads the three date forms HTTP allows (and more), as it does for cookies.
    const std::time_t date = curl_getdate(std::string(value).c_str(), nullptr);
    if (date == -1)
        return std::nullopt;
    return date;
}

} // namespace RetryAfter

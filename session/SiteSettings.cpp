// SPDX-License-Identifier: Apache-2.0
#include "session/SiteSettings.h"

#include "core/CookieJar.h"

#include <algorithm>
#include <charconv>

namespace SiteSettings {

// Gathers the settings a run starts with from the preferences, the site options and the cookie
// file's path. ForRun reads the delay through ParseDelay, whose refusal becomes the default there
// and is not reported.
std::optional<std::chrono::milliseconds> ParseDelay(std::string_view seconds) {
    // Whole seconds and at most three decimals, read without the locale's decimal mark.
    const std::size_t dot = seconds.find('.');
    const std::string_view whole = seconds.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : seconds.substr(dot + 1);
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // At most three digits on each side keep the sum within 999999 ms, so neither from_chars nor
    // the int can overflow. A dot needs digits on both sides: "1." and ".5" are refused.
    if (whole.empty() || whole.size() > 3 || !digits(whole) || fraction.size() > 3 ||
        !digits(fraction) || (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    int value = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), value);
    int millis = value * 1000;
    int scale = 100;
    for (const char c : fraction) {
        // The decimals count 100, 10 and 1 ms in turn: "0.25" gives 200 + 50 = 250.
        millis += (c - '0') * scale;
        scale /= 10;
    }
    const std::chrono::milliseconds delay{millis};
    // Needed besides the digit checks: "60.001" passes those as 60001 ms and is refused here.
    if (delay > kLongestHostDelay)
        return std::nullopt;
    return delay;
}

SiteTurns::Settings ForRun(const Preferences& preferences) {
    SiteTurns::Settings settings;
    settings.siteOptions.Load();
    settings.userAgent = preferences.GetOr(PreferenceKeys::kUserAgent, {});
    settings.cookieFile = CookieJar::DefaultPath();
    const std::optional<std::string> delay = preferences.Get(PreferenceKeys::kHostDelay);
    // A missing delay and an unusable one both give the default, while "0" is kept as no delay.
    settings.hostDelay = delay ? ParseDelay(*delay).value_or(kDefaultHostDelay) : kDefaultHostDelay;
    return settings;
}

bool AnySiteRendered(const SiteOptions& options) {
    return std::any_of(options.Sites().begin(), options.Sites().end(),
                       [](const auto& site) { return site.second.mode == "rendered"; });
}

} // namespace SiteSettings

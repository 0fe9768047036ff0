// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a run takes about single sites from the data directory at its start: the site options
// (site-options.conf), the User-Agent and the least delay between two requests to one host
// (fetch.user_agent and fetch.host_delay of preferences.conf), and the kept login's file.
// Plain functions, called by the session on the main thread.

#include "core/Preferences.h"
#include "engine/run/SiteTurns.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace SiteSettings {

// fetch.host_delay's default, and its bounds.
inline constexpr std::chrono::milliseconds kDefaultHostDelay{1000};
inline constexpr std::chrono::milliseconds kLongestHostDelay{60000};

SiteTurns::Settings ForRun(const Preferences& preferences);
// A delay in seconds ("1", "0.5", "0") from 0 to the longest; none for anything else.
std::optional<std::chrono::milliseconds> ParseDelay(std::string_view seconds);
// Whether any site is read in the rendered mode by its own option.
bool AnySiteRendered(const SiteOptions& options);

} // namespace SiteSettings

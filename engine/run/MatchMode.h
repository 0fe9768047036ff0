// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the monitoring worker reads a page before it searches it: the page's source lines as they
// arrive (the default), the text a reader sees in it (an HTML parse), or the text a browser shows
// once the page's scripts have run (the page rendered by a helper program). One setting for all
// sites, `match.mode` in preferences.conf; plain values, usable on any thread.

#include <optional>
#include <string_view>

enum class MatchMode { Source, Text, Rendered };

namespace MatchModes {

// "source", "text", "rendered": the setting's values and tarvolk-cli's --mode arguments.
const char* Name(MatchMode mode);
// The mode a value names (ASCII case ignored), or none.
std::optional<MatchMode> Parse(std::string_view name);
// The mode of a stored setting: source when it is missing or names no mode.
MatchMode FromSetting(const std::optional<std::string_view>& value);

} // namespace MatchModes

// SPDX-License-Identifier: Apache-2.0
#pragma once
// When a hit becomes a record: the first hit of a word on a site in a run (the default), each
// line holding the word that the site's last download did not have, or each time a word comes
// back after it was gone (and, when it goes, an entry that says so). One setting for all sites,
// `alerts.rule` in preferences.conf; plain values, usable on any thread.

#include <optional>
#include <string_view>

enum class AlertRule { Once, NewLines, Appears };

namespace AlertRules {

// "once", "new-lines", "appears": the setting's values and tarvolk-cli's --rule arguments.
const char* Name(AlertRule rule);
// The rule a value names (ASCII case ignored), or none.
std::optional<AlertRule> Parse(std::string_view name);
// The rule of a stored setting: once when it is missing or names no rule.
AlertRule FromSetting(const std::optional<std::string_view>& value);

} // namespace AlertRules

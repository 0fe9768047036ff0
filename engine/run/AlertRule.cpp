// SPDX-License-Identifier: Apache-2.0
#include "engine/run/AlertRule.h"

#include "core/AsciiCase.h"

namespace AlertRules {

// Turns an alert rule into its setting text and back; Parse compares against Name, so both
// directions share one spelling, and FromSetting falls back to Once.
const char* Name(AlertRule rule) {
    switch (rule) {
    case AlertRule::Once:
        return "once";
    case AlertRule::NewLines:
        return "new-lines";
    case AlertRule::Appears:
        return "appears";
    }
    return "once";
}

std::optional<AlertRule> Parse(std::string_view name) {
    // A rule left out of this list is not recognised, even if Name knows it.
    for (const AlertRule rule : {AlertRule::Once, AlertRule::NewLines, AlertRule::Appears}) {
        if (AsciiCase::Equal(name, Name(rule)))
            return rule;
    }
    return std::nullopt;
}

AlertRule FromSetting(const std::optional<std::string_view>& value) {
    if (!value)
        return AlertRule::Once;
    return Parse(*value).value_or(AlertRule::Once);
}

} // namespace AlertRules

// SPDX-License-Identifier: Apache-2.0
#include "engine/run/MatchMode.h"

#include "core/AsciiCase.h"

namespace MatchModes {

const char* Name(MatchMode mode) {
    switch (mode) {
    case MatchMode::Source:
        return "source";
    case MatchMode::Text:
        return "text";
    case MatchMode::Rendered:
        return "rendered";
    }
    // Reached only by a value outside the enumerators.
    return "source";
}

// Compares with Name, so both share one spelling: "TEXT" gives Text, "txt" gives none. A new mode
// must join this list too, or its name won't be recognised.
std::optional<MatchMode> Parse(std::string_view name) {
    for (const MatchMode mode : {MatchMode::Source, MatchMode::Text, MatchMode::Rendered}) {
        if (AsciiCase::Equal(name, Name(mode)))
            return mode;
    }
    return std::nullopt;
}

MatchMode FromSetting(const std::optional<std::string_view>& value) {
    if (!value)
        return MatchMode::Source;
    return Parse(*value).value_or(MatchMode::Source);
}

} // namespace MatchModes

// SPDX-License-Identifier: Apache-2.0
#pragma once
// How one attempt to deliver an alert through a channel ended: the mail sender's AlertOutcome
// (delivered, a temporary failure with the delay the peer asked for, a permanent failure, or a
// refused login), one value for every channel. `entry` never holds a secret.

#include "mail/AlertOutcome.h"

#include <string>
#include <string_view>

using DeliveryOutcome = AlertOutcome;

namespace DeliveryEntry {

// How the entry of a temporary failure ends: the outbox tries the alert again.
inline constexpr std::string_view kTriedAgain = "; it will be tried again.";

// The entry as a test of a channel shows it: a test alert is not kept, so nothing is tried
// again and the entry does not say it will be.
inline std::string WithoutRetry(std::string entry) {
    if (entry.ends_with(kTriedAgain))
        entry.replace(entry.size() - kTriedAgain.size(), kTriedAgain.size(), ".");
    return entry;
}

} // namespace DeliveryEntry

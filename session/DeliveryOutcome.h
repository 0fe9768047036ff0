// SPDX-License-Identifier: Apache-2.0
#pragma once
// How one attempt to deliver an alert through a channel ended: the mail sender's AlertOutcome
// (delivered, a temporary failure with the delay the peer asked for, a permanent failure, or a
// refused login), one value for every channel. `entry` never holds a secret.

#include "mail/AlertOutcome.h"

using DeliveryOutcome = AlertOutcome;

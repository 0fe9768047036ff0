// SPDX-License-Identifier: Apache-2.0
#pragma once
// How one attempt to deliver an alert through a channel ended: delivered, a temporary failure
// (try again later, after `retryAfter` when the peer named a delay), a permanent failure, or a
// refused login (no more logins with these settings). `entry` is the error entry the attempt
// left, empty when delivered; it never holds a secret. A plain value.

#include <chrono>
#include <optional>
#include <string>

struct DeliveryOutcome {
    enum class Kind { Delivered, TemporaryFailure, PermanentFailure, LoginRefused };

    Kind kind = Kind::Delivered;
    std::string entry;
    int replyCode = 0; // the peer's status code that decided it; 0 when none did
    std::optional<std::chrono::seconds> retryAfter;

    bool IsDelivered() const { return kind == Kind::Delivered; }
    bool IsWorthRetrying() const { return kind == Kind::TemporaryFailure; }

    static DeliveryOutcome Delivered() { return {}; }
    static DeliveryOutcome Failed(Kind kind, std::string entry, int replyCode = 0) {
        DeliveryOutcome outcome;
        outcome.kind = kind;
        outcome.entry = std::move(entry);
        outcome.replyCode = replyCode;
        return outcome;
    }
};

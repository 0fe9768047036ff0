// SPDX-License-Identifier: Apache-2.0
#pragma once
// AlertOutcome: how one alert ended, as a value that whoever keeps alerts for another try can
// act on: delivered, a temporary failure (try again later, after `retryAfter` when the peer
// named a delay), a permanent failure (trying again sends the same refusal), or a refused login
// (the server will refuse every alert until the login changes). `entry` is the error entry the
// alert left (for a login refused before, why it left none), empty when it was delivered. A
// plain value, copied across threads as it is.

#include <QMetaType>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct AlertOutcome {
    enum class Kind { Delivered, TemporaryFailure, PermanentFailure, LoginRefused };

    Kind kind = Kind::Delivered;
    std::string entry;
    // The server's reply code that decided the outcome; 0 when no reply did (no connection,
    // a time-out, a setting that kept the alert from starting).
    int replyCode = 0;
    std::optional<std::chrono::seconds> retryAfter;

    bool IsDelivered() const { return kind == Kind::Delivered; }
    // Only a temporary failure is worth another try; the others wait for the user.
    bool IsWorthRetrying() const { return kind == Kind::TemporaryFailure; }

    static AlertOutcome Delivered() { return {}; }
    static AlertOutcome Failed(Kind kind, std::string entry, int replyCode = 0) {
        AlertOutcome outcome;
        outcome.kind = kind;
        outcome.entry = std::move(entry);
        outcome.replyCode = replyCode;
        return outcome;
    }
};

Q_DECLARE_METATYPE(AlertOutcome)

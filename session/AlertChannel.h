// SPDX-License-Identifier: Apache-2.0
#pragma once
// One way an alert reaches the user (the desktop notification, mail, a URL channel). A channel
// takes alerts one call at a time and tells how each ended through the call's `done`, exactly
// once, later on the same thread, unless it is shut down first. Channels are made, used and
// destroyed on the main thread; AlertChannels owns them. A new channel is a class derived from
// this one and one registration (see ARCHITECTURE.md, "Adding an alert channel").

#include "session/Alert.h"
#include "session/DeliveryOutcome.h"

#include <functional>
#include <string>

class AlertChannel {
public:
    using Done = std::function<void(const DeliveryOutcome&)>;

    // When a channel is given a new record's alert.
    enum class Route {
        OnRecord, // as soon as the record is added, on the main thread
        HandOver, // through WM_SEND_ALERT while the worker waits for the alert-done event
    };

    virtual ~AlertChannel() = default;

    // The channel as it may be shown or written in an error entry: secrets masked.
    virtual std::string Name() const = 0;
    virtual Route GetRoute() const { return Route::OnRecord; }
    // Whether alerts of new records are to go out here now (a channel the user switched off
    // keeps its place but says no).
    virtual bool IsOn() const { return true; }
    // Whether a failed alert of this channel is worth keeping to try again (a notification on
    // a desktop is of the moment; a message to a server is not).
    virtual bool KeepsUndelivered() const { return true; }
    // What the outbox knows the channel by (its URL for a URL channel: a secret, never shown).
    virtual std::string Key() const { return Name(); }
    // What a refused login stops until it changes: the peer and the login as they are set now.
    virtual std::string LoginKey() const { return Key(); }
    // The channel takes only the alarms nobody acknowledged in time (`?escalate=on`), not
    // every alert.
    virtual bool ForEscalation() const { return false; }
    // The channel's quiet hours ("HH:MM-HH:MM", local time), empty when it has none.
    virtual std::string Quiet() const { return {}; }
    // The channel leaves an error entry for each failure itself (else the session does).
    virtual bool RecordsOwnErrors() const { return false; }
    // Starts delivering `alert`; returns at once. `done` follows on the main thread.
    virtual void Send(const Alert& alert, Done done) = 0;
    // A delivery has been started and has not ended.
    virtual bool IsBusy() const = 0;
    // For closing down: ends what is in progress at once; no `done` follows.
    virtual void Shutdown() {}
};

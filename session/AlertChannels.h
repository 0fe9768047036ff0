// SPDX-License-Identifier: Apache-2.0
#pragma once
// The alert channels of a session and the one place alerts reach them: each registered channel
// is given every alert on its route (AlertChannel::Route) while it is on, and how each delivery
// ended goes to the session's outcome handler. Owns its channels. Main thread only.

#include "session/AlertChannel.h"

#include <functional>
#include <memory>
#include <vector>

class AlertChannels {
public:
    using OutcomeHandler =
        std::function<void(AlertChannel& channel, const Alert& alert, const DeliveryOutcome&)>;

    explicit AlertChannels(OutcomeHandler onOutcome = {}) : m_onOutcome(std::move(onOutcome)) {}

    // The registration of a channel: from now on it is given the alerts of its route. Returns
    // the channel for its owner's own calls (it lives as long as the set).
    template <class Channel> Channel& Add(std::unique_ptr<Channel> channel) {
        Channel& added = *channel;
        m_channels.push_back(std::move(channel));
        return added;
    }

    // Gives `alert` to every channel of `route` that is on.
    void Dispatch(const Alert& alert, AlertChannel::Route route);
    // Gives `alert` to one channel, whatever its route.
    void SendTo(AlertChannel& channel, const Alert& alert);
    // Some channel is delivering.
    bool IsBusy() const;
    // Shuts every channel down; nothing is dispatched after.
    void Shutdown();

private:
    OutcomeHandler m_onOutcome;
    std::vector<std::unique_ptr<AlertChannel>> m_channels;
    bool m_shutdown = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The alert channels of a session and the one place alerts reach them: each registered channel
// is given every alert on its route (AlertChannel::Route) while it is on, and how each delivery
// ended goes to the session's outcome handler. Besides the channels registered in code it keeps
// the user's URL channels (UseUrls), each made by UrlChannels. Owns its channels. Main thread
// only.

#include "session/AlertChannel.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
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

    // The URL channels from now on: one for each valid URL of `urls`, in its order; the channel
    // of a URL that was listed before is kept as it is. What cannot be used is said in
    // `problems`, one text each, with the URL masked.
    void UseUrls(const std::vector<std::string>& urls, std::vector<std::string>& problems);
    // Where alerts for a channel that keeps what it could not deliver go instead of straight to
    // the channel (the outbox); it answers whether the alert was sent now.
    void SetKeeper(std::function<bool(AlertChannel&, const Alert&)> keeper) {
        m_keeper = std::move(keeper);
    }
    // The channel whose Key() is `key`, or nullptr.
    AlertChannel* Find(const std::string& key) const;
    // The URL channel of `url`, or nullptr.
    AlertChannel* UrlChannel(const std::string& url) const;
    // Whether `channel` is one of the URL channels (listed now or before).
    bool IsUrlChannel(const AlertChannel& channel) const;
    // A URL channel is delivering.
    bool UrlChannelsBusy() const;

    // Gives `alert` to every channel marked for escalation (ForEscalation), whatever its route.
    void Escalate(const Alert& alert);
    // Gives `alert` to every channel of `route` that is on (but those marked for escalation).
    void Dispatch(const Alert& alert, AlertChannel::Route route);
    // Gives `alert` to one channel, whatever its route (through the keeper when it keeps
    // alerts). False when nothing was sent now.
    bool SendTo(AlertChannel& channel, const Alert& alert);
    // Some channel is delivering.
    bool IsBusy() const;
    // Shuts every channel down; nothing is dispatched after.
    void Shutdown();

private:
    OutcomeHandler m_onOutcome;
    std::function<bool(AlertChannel&, const Alert&)> m_keeper;
    std::vector<std::unique_ptr<AlertChannel>> m_channels;
    std::vector<std::pair<std::string, std::unique_ptr<AlertChannel>>> m_urlChannels;
    // Channels of URLs no longer listed, kept while a delivery of theirs may still end.
    std::vector<std::unique_ptr<AlertChannel>> m_retired;
    bool m_shutdown = false;
};

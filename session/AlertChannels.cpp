// SPDX-License-Identifier: Apache-2.0
#include "session/AlertChannels.h"

#include "session/ChannelUrl.h"
#include "session/UrlChannels.h"

#include <algorithm>

// Routes alerts to two sets of channels, those in m_channels and those made from URLs, which
// UseUrls replaces as a whole. Dispatch and Escalate choose the channels; SendTo then either gives
// the alert to m_keeper or sends it directly and passes the outcome to m_onOutcome. A URL channel
// dropped while busy moves to m_retired, where Dispatch no longer reaches it but it still counts
// as busy and is shut down with the rest. Once Shutdown has begun, SendTo refuses alerts and late
// outcomes are ignored.
void AlertChannels::UseUrls(const std::vector<std::string>& urls,
                            std::vector<std::string>& problems) {
    std::vector<std::pair<std::string, std::unique_ptr<AlertChannel>>> kept;
    for (const std::string& text : urls) {
        const auto old = std::find_if(m_urlChannels.begin(), m_urlChannels.end(),
                                      [&text](const auto& entry) { return entry.first == text; });
        // A URL listed twice finds its old entry already emptied by the first move, so the second
        // gets a new channel of its own.
        if (old != m_urlChannels.end() && old->second) {
            kept.emplace_back(text, std::move(old->second));
            continue;
        }
        const ChannelUrl url(text);
        if (!url.Valid()) {
            problems.push_back("The alert channel " + url.Masked() +
                               " cannot be used: " + url.Problem() + ".");
            continue;
        }
        kept.emplace_back(text, UrlChannels::Make(url));
    }
    // Entries moved into `kept` are null by now; what remains is no longer listed.
    for (auto& [text, channel] : m_urlChannels)
        if (channel)
            m_retired.push_back(std::move(channel));
    m_urlChannels = std::move(kept);
    // Those with nothing under way can go now.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const auto& channel) { return !channel->IsBusy(); }),
                    m_retired.end());
}

AlertChannel* AlertChannels::UrlChannel(const std::string& url) const {
    for (const auto& [text, channel] : m_urlChannels)
        if (text == url)
            return channel.get();
    return nullptr;
}

// Compares object addresses and includes m_retired, so a dropped channel whose outcome comes late
// is still recognised.
bool AlertChannels::IsUrlChannel(const AlertChannel& channel) const {
    const auto same = [&channel](const AlertChannel* each) { return each == &channel; };
    return std::any_of(m_urlChannels.begin(), m_urlChannels.end(),
                       [&](const auto& entry) { return same(entry.second.get()); }) ||
           std::any_of(m_retired.begin(), m_retired.end(),
                       [&](const auto& each) { return same(each.get()); });
}

bool AlertChannels::UrlChannelsBusy() const {
    return std::any_of(m_urlChannels.begin(), m_urlChannels.end(),
                       [](const auto& entry) { return entry.second->IsBusy(); }) ||
           std::any_of(m_retired.begin(), m_retired.end(),
                       [](const auto& channel) { return channel->IsBusy(); });
}

void AlertChannels::Dispatch(const Alert& alert, AlertChannel::Route route) {
    const auto wanted = [route](const AlertChannel& channel) {
        return channel.GetRoute() == route && channel.IsOn() && !channel.ForEscalation();
    };
    for (const std::unique_ptr<AlertChannel>& channel : m_channels) {
        if (wanted(*channel))
            SendTo(*channel, alert);
    }
    for (const auto& [text, channel] : m_urlChannels) {
        if (wanted(*channel))
            SendTo(*channel, alert);
    }
}

// Unlike Dispatch, this asks neither GetRoute nor IsOn.
void AlertChannels::Escalate(const Alert& alert) {
    for (const auto& [text, channel] : m_urlChannels) {
        if (channel->ForEscalation())
            SendTo(*channel, alert);
    }
}

AlertChannel* AlertChannels::Find(const std::string& key) const {
    for (const std::unique_ptr<AlertChannel>& channel : m_channels)
        if (channel->Key() == key)
            return channel.get();
    return UrlChannel(key);
}

bool AlertChannels::SendTo(AlertChannel& channel, const Alert& alert) {
    if (m_shutdown)
        return false;
    // The keeper's answer becomes the result, and m_onOutcome is not called from here.
    if (m_keeper && channel.KeepsUndelivered())
        return m_keeper(channel, alert);
    // The callback holds the alert by copy but the channel by reference, so the channel must live
    // until `done` has run; UseUrls therefore retires busy channels instead of destroying them.
    channel.Send(alert, [this, &channel, alert](const DeliveryOutcome& outcome) {
        if (!m_shutdown && m_onOutcome)
            m_onOutcome(channel, alert, outcome);
    });
    return true;
}

bool AlertChannels::IsBusy() const {
    return UrlChannelsBusy() || std::any_of(m_channels.begin(), m_channels.end(),
                                            [](const auto& channel) { return channel->IsBusy(); });
}

void AlertChannels::Shutdown() {
    // Set first, so that a `done` called while the channels shut down is already ignored.
    m_shutdown = true;
    for (const std::unique_ptr<AlertChannel>& channel : m_channels)
        channel->Shutdown();
    for (const auto& [text, channel] : m_urlChannels)
        channel->Shutdown();
    for (const std::unique_ptr<AlertChannel>& channel : m_retired)
        channel->Shutdown();
}

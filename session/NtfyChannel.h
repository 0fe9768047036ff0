// SPDX-License-Identifier: Apache-2.0
#pragma once
// ntfy:// and ntfys://[USER:PASS@]HOST[:PORT]/TOPIC: each alert is published to the topic of a
// push server for phones, as the JSON publish that server takes at its root: title, message
// (the line, cut), click (the site), tags and priority (`?tags=a,b`, `?priority=1..5` or a
// name; "mag" and 4 unless given). A password without a user is sent as an access token.
// Main thread only.

#include "session/HttpChannel.h"

class NtfyChannel : public HttpChannel {
public:
    static constexpr std::size_t kMessageLimit = 4096;
    static constexpr int kDefaultPriority = 4;

    explicit NtfyChannel(ChannelUrl url) : HttpChannel(std::move(url)) {}

    // 1 to 5 for `?priority=` (a number or min, low, default, high, max, urgent); the default
    // for anything else.
    static int Priority(const std::optional<std::string>& option);

protected:
    Post Build(const Alert& alert) const override;
};

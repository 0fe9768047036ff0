// SPDX-License-Identifier: Apache-2.0
#include "session/UrlChannels.h"

#include "session/AppriseChannel.h"
#include "session/ChannelUrl.h"
#include "session/JsonChannel.h"
#include "session/MqttChannel.h"
#include "session/NtfyChannel.h"

#include <array>

namespace {

// Chooses the channel class for a URL: Make looks up a native URL's kind in kSchemes and calls
// that row's factory, an instance of this template.
template <class Channel> std::unique_ptr<AlertChannel> MakeChannel(const ChannelUrl& url) {
    return std::make_unique<Channel>(url);
}

constexpr std::array kSchemes = {
    UrlChannels::Scheme{"json", UrlChannels::Scheme::Topic::None, &MakeChannel<JsonChannel>},
    UrlChannels::Scheme{"ntfy", UrlChannels::Scheme::Topic::OneSegment, &MakeChannel<NtfyChannel>},
    UrlChannels::Scheme{"mqtt", UrlChannels::Scheme::Topic::Nested, &MakeChannel<MqttChannel>},
};

} // namespace

namespace UrlChannels {

// The match is exact, so a secure name such as "ntfys" finds no row. The pointer stays valid, as
// the table is static.
const Scheme* Find(std::string_view kind) {
    for (const Scheme& scheme : kSchemes)
        if (scheme.kind == kind)
            return &scheme;
    return nullptr;
}

std::unique_ptr<AlertChannel> Make(const ChannelUrl& url) {
    // A native URL whose kind has no row falls through to apprise too.
    if (const Scheme* scheme = url.IsNative() ? Find(url.Kind()) : nullptr)
        return scheme->make(url);
    return std::make_unique<AppriseChannel>(url);
}

} // namespace UrlChannels

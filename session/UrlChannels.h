// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one table of the URL schemes the program speaks itself, each with its secure form (the
// name with "s" after it) and the channel class that speaks it; a URL of any other scheme goes
// to apprise. Adding a scheme is one row here. Plain functions, main thread (channels are made
// there).

#include "session/AlertChannel.h"

#include <memory>
#include <string_view>

class ChannelUrl;

namespace UrlChannels {

struct Scheme {
    std::string_view kind; // the plain form; the secure one adds "s"
    // What the path must be: anything (none), a topic (one or more segments), one segment.
    enum class Topic { None, Nested, OneSegment } topic;
    std::unique_ptr<AlertChannel> (*make)(const ChannelUrl& url);
};

// The row of `kind` (a plain form), or nullptr.
const Scheme* Find(std::string_view kind);
// The channel for a valid URL.
std::unique_ptr<AlertChannel> Make(const ChannelUrl& url);

} // namespace UrlChannels

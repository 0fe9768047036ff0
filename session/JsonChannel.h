// SPDX-License-Identifier: Apache-2.0
#pragma once
// json:// and jsons://HOST[:PORT]/PATH: each alert is one HTTP POST of a JSON object (title,
// word, site, line, record, time, mode, rule) to that path; options of the URL that are not the
// program's own stay in the address (a webhook's key). Main thread only.

#include "session/HttpChannel.h"

class JsonChannel : public HttpChannel {
public:
    // The line goes out cut to this many bytes.
    static constexpr std::size_t kLineLimit = 4096;

    explicit JsonChannel(ChannelUrl url) : HttpChannel(std::move(url)) {}

protected:
    Post Build(const Alert& alert) const override;
};

// SPDX-License-Identifier: Apache-2.0
#include "session/JsonChannel.h"

#include "session/AlertText.h"

#include <QUrlQuery>

// Fills in only address, content type and body; HttpChannel::Send adds the login and time limit.
// Target() without an argument keeps the URL's own path.
HttpChannel::Post JsonChannel::Build(const Alert& alert) const {
    Post post;
    post.target = Target();
    QUrlQuery query;
    for (const auto& [name, value] : Url().ForeignOptions())
        query.addQueryItem(QString::fromStdString(name), QString::fromStdString(value));
    if (!query.isEmpty())
        post.target.setQuery(query);
    post.contentType = "application/json";
    post.body = AlertText::Json(alert, kLineLimit);
    return post;
}

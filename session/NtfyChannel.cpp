// SPDX-License-Identifier: Apache-2.0
#include "session/NtfyChannel.h"

#include "core/AsciiCase.h"
#include "core/Utf8.h"
#include "session/AlertText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <array>
#include <string_view>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// A missing option and one that PriorityLevel does not recognise both end at 4, so a mistyped
// priority never stops an alert.
int NtfyChannel::Priority(const std::optional<std::string>& option) {
    if (!option)
        return kDefaultPriority;
    return ChannelUrl::PriorityLevel(*option).value_or(kDefaultPriority);
}

HttpChannel::Post NtfyChannel::Build(const Alert& alert) const {
    QJsonObject object;
    // The topic is the URL path without its leading slash: "/alerts" gives "alerts". The path must
    // hold at least one character, since substr(1) throws on an empty string.
    object.insert(QStringLiteral("topic"), FromUtf8(Url().Path().substr(1)));
    object.insert(QStringLiteral("title"), FromUtf8(utf8::MakeValid(AlertText::Title(alert))));
    object.insert(QStringLiteral("message"), FromUtf8(AlertText::Excerpt(alert, kMessageLimit)));
    // The site is the click target; a test alert names no page, and a push server refuses a
    // click that is no address.
    if (alert.site.find("://") != std::string::npos)
        object.insert(QStringLiteral("click"), FromUtf8(utf8::MakeValid(alert.site)));
    QJsonArray tags;
    // Empty parts are skipped and blanks trimmed: "a, b,," gives the tags "a" and "b".
    const QString given = FromUtf8(Url().Option(ChannelUrl::kTags).value_or("mag"));
    for (const QString& tag : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
        tags.append(tag.trimmed());
    object.insert(QStringLiteral("tags"), tags);
    object.insert(QStringLiteral("priority"), Priority(Url().Option(ChannelUrl::kPriority)));
    Post post;
    // The post goes to the root because the topic travels in the body.
    post.target = Target("/");
    post.contentType = "application/json";
    post.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return post;
}

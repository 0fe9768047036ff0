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

int NtfyChannel::Priority(const std::optional<std::string>& option) {
    if (!option)
        return kDefaultPriority;
    const std::string name = AsciiCase::ToLower(*option);
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '5')
        return name[0] - '0';
    constexpr std::array<std::pair<std::string_view, int>, 6> kNames = {
        {{"min", 1}, {"low", 2}, {"default", 3}, {"high", 4}, {"max", 5}, {"urgent", 5}}};
    for (const auto& [known, value] : kNames)
        if (name == known)
            return value;
    return kDefaultPriority;
}

HttpChannel::Post NtfyChannel::Build(const Alert& alert) const {
    QJsonObject object;
    object.insert(QStringLiteral("topic"), FromUtf8(Url().Path().substr(1)));
    object.insert(QStringLiteral("title"), FromUtf8(utf8::MakeValid(AlertText::Title(alert))));
    object.insert(QStringLiteral("message"), FromUtf8(AlertText::Excerpt(alert, kMessageLimit)));
    if (!alert.site.empty())
        object.insert(QStringLiteral("click"), FromUtf8(utf8::MakeValid(alert.site)));
    QJsonArray tags;
    const QString given = FromUtf8(Url().Option(ChannelUrl::kTags).value_or("mag"));
    for (const QString& tag : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
        tags.append(tag.trimmed());
    object.insert(QStringLiteral("tags"), tags);
    object.insert(QStringLiteral("priority"), Priority(Url().Option(ChannelUrl::kPriority)));
    Post post;
    post.target = Target("/");
    post.contentType = "application/json";
    post.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return post;
}

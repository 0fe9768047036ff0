// SPDX-License-Identifier: Apache-2.0
#include "session/AlertText.h"

#include "core/AsciiCase.h"
#include "core/IsoTime.h"
#include "core/Utf8.h"
#include "session/MonitorSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <string_view>

namespace {

// Builds the texts an alert is sent with. Title joins the word and the site, Excerpt cuts the line
// to a byte limit around the hit that HitOffset locates, and Json puts both beside the alert's
// other fields. Nothing is kept between calls. The line is made valid UTF-8 before it is cut,
// since the cuts go by character boundaries.
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the hit begins: the alert's own offset, else the word found again (A to Z folded), else
// the start of the line.
std::size_t HitOffset(const Alert& alert) {
    if (alert.hitOffset >= 0 && static_cast<std::size_t>(alert.hitOffset) < alert.line.size())
        return static_cast<std::size_t>(alert.hitOffset);
    if (alert.word.empty())
        return 0;
    // Folding A to Z moves no byte, so an offset found in the lower-case copy holds in the
    // original line.
    const std::string line = AsciiCase::ToLower(alert.line);
    const std::size_t found = line.find(AsciiCase::ToLower(alert.word));
    return found == std::string::npos ? 0 : found;
}

} // namespace

namespace AlertText {

std::string Title(const Alert& alert) {
    return alert.word + MonitorSession::kNotificationJoin + alert.site;
}

std::string Excerpt(const Alert& alert, std::size_t limit) {
    const std::string line = utf8::MakeValid(alert.line);
    if (line.size() <= limit)
        return line;
    // With 6 bytes or fewer, two ellipses of 3 bytes would leave no room for text, so the line's
    // beginning is taken without any.
    if (limit <= 2 * kEllipsis.size())
        return line.substr(0, utf8::SafeCutPosition(line, limit));
    // Room for the text between two ellipses, the hit's middle in the middle where it can be.
    const std::size_t room = limit - 2 * kEllipsis.size();
    const std::size_t hitMiddle =
        std::min(line.size(), HitOffset(alert) + std::min(alert.word.size(), room) / 2);
    std::size_t start = hitMiddle - std::min(hitMiddle, room / 2);
    // For a line of 100 bytes and a limit of 46, room is 40. A 10-byte word at 50 has its middle
    // at 55, so start is 35. At 90 the middle is 95, and the start of 75 is held to 60 so the last
    // 40 bytes fill the room.
    start = std::min(start, line.size() - room);
    while (start > 0 && IsContinuation(line[start]))
        --start;
    std::string out;
    if (start > 0)
        out += kEllipsis;
    const std::string_view rest = std::string_view(line).substr(start);
    const std::size_t budget = limit - out.size();
    if (rest.size() <= budget)
        return out += rest;
    out += rest.substr(0, utf8::SafeCutPosition(rest, budget - kEllipsis.size()));
    return out += kEllipsis;
}

QByteArray Json(const Alert& alert, std::size_t lineLimit) {
    // QJsonObject sorts its keys, so the order of the inserts does not show in the output.
    QJsonObject object;
    object.insert(QStringLiteral("title"), FromUtf8(utf8::MakeValid(Title(alert))));
    object.insert(QStringLiteral("word"), FromUtf8(utf8::MakeValid(alert.word)));
    object.insert(QStringLiteral("site"), FromUtf8(utf8::MakeValid(alert.site)));
    object.insert(QStringLiteral("line"), FromUtf8(Excerpt(alert, lineLimit)));
    object.insert(QStringLiteral("record"), FromUtf8(utf8::MakeValid(alert.record)));
    object.insert(QStringLiteral("time"), FromUtf8(IsoTime::FormatLocal(alert.time)));
    object.insert(QStringLiteral("mode"), FromUtf8(alert.mode));
    object.insert(QStringLiteral("rule"), FromUtf8(alert.rule));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace AlertText

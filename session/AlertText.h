// SPDX-License-Identifier: Apache-2.0
#pragma once
// What an alert says wherever it goes: the title "WORD found at SITE", the page's line cut to a
// channel's size around the hit (never inside a UTF-8 character), and the JSON object the json
// and mqtt channels send. Plain functions, any thread.

#include "session/Alert.h"

#include <QByteArray>

#include <cstddef>
#include <string>

namespace AlertText {

// The title of every channel's message.
std::string Title(const Alert& alert);

// The alert's line in at most `limit` bytes: the whole line when it fits, otherwise the part
// around the hit, with "…" where it was cut (counted in the limit). Invalid UTF-8 comes out as
// U+FFFD.
std::string Excerpt(const Alert& alert, std::size_t limit);

// One JSON object: title, word, site, line (cut to `lineLimit`), record, time (ISO 8601, local
// time with its offset), mode, rule.
QByteArray Json(const Alert& alert, std::size_t lineLimit);

} // namespace AlertText

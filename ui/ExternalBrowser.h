// SPDX-License-Identifier: Apache-2.0
#pragma once
// ExternalBrowser: hands a page to the desktop's web browser and says whether that worked, so a
// caller can fall back to the program's own browser window or a message. The desktop's handler
// (xdg-open) is run and watched for a short while: a handler that ends with a failure counts as
// failed, one that is still running (a browser that stays) as opened. As root no desktop browser
// is tried at all: they refuse to run as root, and the handler does not say so. UI thread.

#include <QString>
#include <QUrl>

#include <chrono>

namespace ExternalBrowser {

// How long a handler is watched for a failure before it counts as opened.
inline constexpr std::chrono::milliseconds kWatch{3000};

// For this process's effective user.
bool MayOpen();
bool MayOpen(unsigned userId);
// False when no desktop browser may be tried, the handler could not be started, or it ended
// with a failure within kWatch. `handler` empty: xdg-open found on the PATH (none: the
// desktop's default through Qt).
bool Open(const QUrl& url, unsigned userId, const QString& handler = {});
bool Open(const QUrl& url);

} // namespace ExternalBrowser

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Whether this process may start the embedded browser engine. The engine refuses to run as root
// with its sandbox on, and ends the whole program when asked to; without the sandbox it should
// not show web pages with root's rights. So, as root, the program starts no part of the engine
// unless the user has chosen to run it without its sandbox (QTWEBENGINE_DISABLE_SANDBOX=1, or
// --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS). The program itself never makes that choice.

#include <QString>

namespace BrowserEngine {

// For this process: its effective user and its environment.
bool MayStart();
// The same rule for a given user id and the two environment values (empty when unset).
bool MayStart(unsigned userId, const QString& disableSandbox, const QString& chromiumFlags);

// Why the match page pane shows no pages, and what to do about it; plain text.
QString WhyNotAsRoot();

} // namespace BrowserEngine

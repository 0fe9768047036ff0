// SPDX-License-Identifier: Apache-2.0
#include "ui/BrowserEngine.h"

#include <QStringList>
#include <QtGlobal>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace BrowserEngine {

// Decides from a user id and two environment values whether the web engine may start. The form
// without arguments reads them from the running process and hands them to the other, which holds
// the whole rule. Any user but 0 passes at once, and root needs one of the two opt-outs.
bool MayStart(unsigned userId, const QString& disableSandbox, const QString& chromiumFlags) {
    if (userId != 0)
        return true;
    // The engine reads the variable as set when it holds anything but 0.
    if (!disableSandbox.isEmpty() && disableSandbox != QLatin1String("0"))
        return true;
    // Only a whole word counts: "--disable-gpu --no-sandbox" matches, "--no-sandbox=1" does not.
    return chromiumFlags.split(QLatin1Char(' '), Qt::SkipEmptyParts)
        .contains(QLatin1String("--no-sandbox"));
}

bool MayStart() {
#ifdef _WIN32
    return true;
#else
    // The effective id decides, so a process started by an ordinary user but running with root's
    // rights counts as root.
    return MayStart(static_cast<unsigned>(::geteuid()),
                    qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX"),
                    qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
#endif
}

QString WhyNotAsRoot() {
    return QStringLiteral(
        "Tarvolk is running as root, so this pane shows no web pages.\n\n"
        "Its web browser keeps each page in a sandbox, and that sandbox does not work for root. "
        "A browser without its sandbox should not show pages from the web with root's rights: a "
        "flaw in the browser that a page can use would then have the whole machine.\n\n"
        "Everything else works as usual: monitoring, the search results, the errors and the "
        "email alerts.\n\n"
        "To see the pages here, start Tarvolk as an ordinary user. If you accept the risk, start "
        "it with QTWEBENGINE_DISABLE_SANDBOX=1 in its environment.");
}

} // namespace BrowserEngine

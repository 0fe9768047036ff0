// SPDX-License-Identifier: Apache-2.0
#include "ui/ExternalBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace ExternalBrowser {

bool MayOpen() {
    return MayOpen(::geteuid());
}

bool MayOpen(unsigned userId) {
    return userId != 0;
}

bool Open(const QUrl& url) {
    return Open(url, ::geteuid());
}

bool Open(const QUrl& url, unsigned userId, const QString& handler) {
    if (!MayOpen(userId))
        return false;
    const QString program =
        handler.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : handler;
    if (program.isEmpty())
        return QDesktopServices::openUrl(url);
    // Owned by the application, not by a caller that may go first: a browser that stays keeps
    // running, and the process object goes once it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError e) {
                         if (e == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, {url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted(static_cast<int>(kWatch.count())))
        return false;
    if (!process->waitForFinished(static_cast<int>(kWatch.count())))
        return true; // still running: the browser is up
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace ExternalBrowser

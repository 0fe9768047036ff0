// SPDX-License-Identifier: Apache-2.0
// The window program: one application object, its main window and the event loop.

#include "TarvolkVersion.h"
#include "app/WexApp.h"
#include "engine/fetch/CurlGlobal.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before any thread starts; it outlives the application object, which joins the worker.
    const CurlGlobal curl;
    // The embedded browser wants to share its graphics contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvolk"));
    QApplication::setApplicationVersion(QLatin1String(TarvolkVersion::kShort));
    // The installed desktop entry is <id>.desktop: with its name the desktop (on Wayland, where
    // it is the window's app id) ties the window to the entry's name and icon.
    QApplication::setDesktopFileName(QStringLiteral(TARVOLK_APP_ID));

    CWexApp app;
    if (!app.InitInstance(curl.IsReady()))
        return 1;
    return QApplication::exec();
}

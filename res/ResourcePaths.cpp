#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ResourcePaths {

QString ToolbarImage(int index) {
    if (index < 0 || index >= kToolbarImageCount)
        return {};
    return QString::fromLatin1(kToolbarImages[index]);
}

QString HelpPage() {
    const QString candidates[] = {
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../share/tarvolk/help/index.html")),
        QDir(QStringLiteral(TARVOLK_INSTALLED_HELP_DIR)).filePath(QStringLiteral("index.html")),
    };
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (info.isFile())
            return info.canonicalFilePath();
    }
    return {};
}

} // namespace ResourcePaths

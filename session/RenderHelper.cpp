// SPDX-License-Identifier: Apache-2.0
#include "session/RenderHelper.h"

#include "core/RenderProtocol.h"

#include <QDir>
#include <QFileInfo>

namespace RenderHelper {

// Tests three places relative to the program's folder and returns the first that holds an
// executable file, as an absolute path with its ".." steps folded; a folder or a file without
// execute permission is passed over.
std::string Find(const QString& programDir) {
    const QDir dir(programDir);
    const QString name = QLatin1String(RenderProtocol::kHelperName);
    for (const QString& relative : {name, QStringLiteral("../render/") + name,
                                    QStringLiteral("../" TARVOLK_LIBEXEC_DIR "/tarvolk/") + name}) {
        const QFileInfo helper(dir.filePath(relative));
        if (helper.isFile() && helper.isExecutable())
            return QDir::cleanPath(helper.absoluteFilePath()).toStdString();
    }
    return {};
}

} // namespace RenderHelper

// SPDX-License-Identifier: Apache-2.0
#include "ui/ResourcePicture.h"

#include <QFile>

namespace ResourcePicture {

QIcon Icon(const QString& path) {
    // A QIcon made from a missing file is not null, so this check is what makes isNull() in
    // Pixmap() work.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap Pixmap(const QString& path, QSize size, qreal devicePixelRatio) {
    const QIcon icon = Icon(path);
    return icon.isNull() ? QPixmap() : icon.pixmap(size, devicePixelRatio);
}

} // namespace ResourcePicture

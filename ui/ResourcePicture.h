// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pictures from the program's resources. A picture that is not there gives an empty icon or
// pixmap, so its place stays blank and nothing else changes.

#include <QIcon>
#include <QPixmap>

namespace ResourcePicture {

QIcon Icon(const QString& path);
// The picture drawn at `size` for a screen of the given pixel ratio.
QPixmap Pixmap(const QString& path, QSize size, qreal devicePixelRatio);

} // namespace ResourcePicture

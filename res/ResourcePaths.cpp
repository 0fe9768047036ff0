// SPDX-License-Identifier: Apache-2.0
#include "res/ResourcePaths.h"

namespace ResourcePaths {

// Looks up a toolbar picture's path, checking the index before the array is read.
QString ToolbarImage(int index) {
    if (index < 0 || index >= kToolbarImageCount)
        return {};
    return QString::fromLatin1(kToolbarImages[index]);
}

} // namespace ResourcePaths

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the page renderer of the rendered match mode (tarvolk-render) is: beside the program,
// in the build tree's render/ folder beside the program's own folder, or in the installation's
// libexec/tarvolk/ folder, in that order. Used by the session on the main thread.

#include <QString>

#include <string>

namespace RenderHelper {

// The helper's path for a program in `programDir`; empty when there is none.
std::string Find(const QString& programDir);

} // namespace RenderHelper

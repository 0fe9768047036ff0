// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the settings files and the local match page live. This is the only code that decides
// it: TARVOLK_DATA_DIR, else the XDG configuration folder, else (on Windows) c:/Tarvolk/.

#include <string>

namespace DataDirectory {

// The data directory, always ending in '/'. An override set by the command line comes first.
std::string Path();
// The data directory followed by a file name.
std::string FilePath(const std::string& fileName);
// Used by `tarvolk-cli --data-dir`; an empty text removes the override.
void SetOverride(const std::string& directory);

} // namespace DataDirectory

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading and writing the settings files byte for byte. Lines are read up to LF with a CR
// before it dropped; writes go to a temporary file in the same folder that is then renamed over
// the old file, so a failed save never leaves half a file.

#include "StringList.h"

#include <string>

namespace TextFile {

// Appends one entry per line of the file to `lines`. A file that cannot be opened adds nothing;
// a read error keeps what was read before it. Never throws.
void ReadLines(const std::string& path, StringList& lines);

// Replaces the file with `content` as one step; creates the folder when it is missing.
// Returns false, and leaves any old file as it was, when anything fails.
bool WriteAtomically(const std::string& path, const std::string& content);

// Each entry followed by CR LF.
std::string JoinLines(const StringList& lines);

} // namespace TextFile

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading and writing the settings files byte for byte. Lines are read up to LF with a CR
// before it dropped; writes go to a temporary file in the same folder that is then renamed over
// the old file, so a failed save never leaves half a file. A file that is a symbolic link (a data
// folder kept in a dotfiles repository) stays a link: the file it points to is replaced.

#include "core/StringList.h"

#include <string>

namespace TextFile {

// Appends one entry per line of the file to `lines`. A file that cannot be opened adds nothing;
// a read error keeps what was read before it. Never throws.
void ReadLines(const std::string& path, StringList& lines);

// Replaces the file with `content` as one step; creates the folder when it is missing. When the
// path is a symbolic link, the link's final target is replaced, in its own folder, with its
// permissions kept; a link to nothing is an error. Returns false, leaves any old file as it was
// and, when `problem` is given, says there why, when anything fails.
bool WriteAtomically(const std::string& path, const std::string& content,
                     std::string* problem = nullptr);

// Appends `bytes` to the end of the file, creating it when it is missing, with one write where
// the system allows it, so that two programs appending to one file never interleave within it.
// Returns false and, when `problem` is given, says there why, when anything fails.
bool Append(const std::string& path, const std::string& bytes, std::string* problem = nullptr);

// Each entry followed by CR LF.
std::string JoinLines(const StringList& lines);

} // namespace TextFile

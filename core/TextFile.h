// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading and writing the settings files byte for byte, by the rules of DataFile. Lines are read
// up to LF with a CR before it dropped; a save replaces the whole file in one step, so a failed
// save never leaves half a file. A file that is the user's symbolic link (a data folder kept in
// a dotfiles repository) stays a link: the file it points to is replaced.

#include "core/StringList.h"

#include <string>

namespace TextFile {

// Appends one entry per line of the file to `lines`. A missing file adds nothing; one that is
// not a regular file, or an allowed link, adds nothing and says why in `problem` when given; a
// read error keeps nothing. Never throws.
void ReadLines(const std::string& path, StringList& lines, std::string* problem = nullptr);

// Replaces the file with `content` as one step (DataFile::Replace); creates the folder when it
// is missing. Returns false, leaves any old file as it was and, when `problem` is given, says
// there why, when anything fails.
bool WriteAtomically(const std::string& path, const std::string& content,
                     std::string* problem = nullptr);

// Each entry followed by CR LF.
std::string JoinLines(const StringList& lines);

} // namespace TextFile

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one way the program opens a file of its data directory, for every such file (settings,
// preferences, history, and whatever is kept there later):
// - a regular file only: a FIFO, device or folder in its place is refused, never waited on
//   (every open is non-blocking);
// - a symbolic link is followed only when it belongs to the user the program runs as (a data
//   folder kept in a dotfiles repository); anyone else's link and a chain that does not end
//   are refused, and a link to nothing reads as no file but is never written or created through;
// - a file that holds a secret (Secrecy::Secret) is made readable by its owner only, and one
//   that others may read is refused.
// Where two programs share a file, DataFileLock serialises them. Free functions, any thread;
// each call opens and closes its own descriptor.

#include <cstdint>
#include <optional>
#include <string>

namespace DataFile {

enum class Secrecy { Plain, Secret };

// Reads the whole file into `content`. True when it was read, or when there is no file (then
// `content` is empty); false, with the reason in `problem` when given, when the file breaks a
// rule above or cannot be read.
bool Read(const std::string& path, std::string& content, std::string* problem = nullptr,
          Secrecy secrecy = Secrecy::Plain);

// The size of the file, 0 when there is none; nullopt, with the reason, as for Read.
std::optional<std::uintmax_t> Size(const std::string& path, std::string* problem = nullptr);

// Replaces the file with `content` as one step (a temporary file beside the target, then a
// rename), creating its folder when it is missing. Through an allowed link the link's final
// target is replaced, in its own folder. The new file keeps the permission bits of the one it
// replaces (0644 less the umask for a new one); a secret's are always 0600.
bool Replace(const std::string& path, const std::string& content, std::string* problem = nullptr,
             Secrecy secrecy = Secrecy::Plain);

// Appends `bytes` at the end, in one write under an exclusive advisory lock of the file,
// creating it (0644 less the umask, or 0600 for a secret) when it is missing.
bool Append(const std::string& path, const std::string& bytes, std::string* problem = nullptr,
            Secrecy secrecy = Secrecy::Plain);

} // namespace DataFile

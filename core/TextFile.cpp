// SPDX-License-Identifier: Apache-2.0
#include "core/TextFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace TextFile {

void ReadLines(const std::string& path, StringList& lines) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.Add(line);
    }
}

std::string JoinLines(const StringList& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

namespace {

std::string TemporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = static_cast<unsigned long>(::_getpid());
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    return target.string() + ".tmp-" + std::to_string(pid) + "-" + std::to_string(++counter);
}

void Tell(std::string* problem, std::string text) {
    if (problem)
        *problem = std::move(text);
}

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

#ifndef _WIN32
// Every byte, however many writes the system takes for them; false (errno set) on a failure.
bool WriteAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
#endif

// The file a save replaces: the path itself, or the end of its chain of symbolic links. Empty,
// with the problem told, when a link cannot be read, the chain does not end, or it ends nowhere.
fs::path SaveTarget(const fs::path& path, std::string* problem) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            break;
        fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            Tell(problem, "cannot read the link " + current.string() + ": " + ec.message());
            return {};
        }
        current = next.is_relative() ? current.parent_path() / next : next;
        if (hops == 39) {
            Tell(problem, path.string() + " is a chain of links that does not end");
            return {};
        }
    }
    if (current != path && !fs::exists(current)) {
        Tell(problem, path.string() + " is a symbolic link to " + current.string() +
                          ", which does not exist");
        return {};
    }
    return current;
}

// Writes and flushes the whole content to a new file; true when every byte reached the disk.
// `mode` is the permission bits of the file replaced; without one the file gets 0644 less the
// umask, as a plain create gives.
bool WriteNewFile(const std::string& path, const std::string& content, std::optional<unsigned> mode,
                  std::string* problem) {
#ifndef _WIN32
    // Owner-only until the replaced file's bits are set, so nothing is readable meanwhile.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0644);
    if (fd < 0) {
        Tell(problem, "cannot create " + path + ": " + Reason(errno));
        return false;
    }
    bool ok = !mode || ::fchmod(fd, static_cast<mode_t>(*mode)) == 0;
    ok = ok && WriteAll(fd, content);
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (!ok)
        Tell(problem, "cannot write " + path + ": " + Reason(errno));
    if (::close(fd) != 0 && ok) {
        Tell(problem, "cannot write " + path + ": " + Reason(errno));
        ok = false;
    }
    return ok;
#else
    (void)mode;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Tell(problem, "cannot create " + path);
        return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    const bool ok = static_cast<bool>(out);
    out.close();
    if (!ok || out.fail()) {
        Tell(problem, "cannot write " + path);
        return false;
    }
    return true;
#endif
}

// The permission bits of the file a save replaces, when there is one.
std::optional<unsigned> ExistingMode(const fs::path& target) {
#ifndef _WIN32
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return static_cast<unsigned>(info.st_mode) & 07777u;
#else
    (void)target;
#endif
    return std::nullopt;
}

} // namespace

bool WriteAtomically(const std::string& path, const std::string& content, std::string* problem) {
    const fs::path target = SaveTarget(fs::path(path), problem);
    if (target.empty())
        return false;
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            Tell(problem,
                 "cannot create the folder " + target.parent_path().string() + ": " + ec.message());
            return false;
        }
    }
    // Beside the target, so that the rename stays within one file system.
    const std::string temporary = TemporaryName(target);
    if (!WriteNewFile(temporary, content, ExistingMode(target), problem)) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        Tell(problem, "cannot replace " + target.string() + ": " + ec.message());
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool Append(const std::string& path, const std::string& bytes, std::string* problem) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Tell(problem, "cannot open " + path + ": " + Reason(errno));
        return false;
    }
    const bool ok = WriteAll(fd, bytes);
    if (!ok)
        Tell(problem, "cannot write " + path + ": " + Reason(errno));
    ::close(fd);
    return ok;
#else
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out)
        Tell(problem, "cannot write " + path);
    return static_cast<bool>(out);
#endif
}

} // namespace TextFile

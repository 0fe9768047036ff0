// SPDX-License-Identifier: Apache-2.0
#include "core/DataFile.h"

#include "core/DataFileLock.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace DataFile {

namespace {

void Tell(std::string* problem, std::string text) {
    if (problem)
        *problem = std::move(text);
}

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    // Closes now, for the error a close can report.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// What a link that ends nowhere means: no file yet to read, but nothing to write through.
enum class Dangling { IsMissing, IsRefused };

// The file a path stands for: the path itself, or the end of its chain of links when every link
// belongs to this user. Empty, with the problem told, for anyone else's link, a link that cannot
// be read, a chain that does not end, or (for a write) one that ends nowhere.
fs::path Target(const fs::path& path, std::string* problem, Dangling dangling) {
    fs::path current = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        if (info.st_uid != ::geteuid()) {
            Tell(problem, current.string() +
                              " is a symbolic link that belongs to another user; it is not "
                              "followed");
            return {};
        }
        if (hops == 40) {
            Tell(problem, path.string() + " is a chain of links that does not end");
            return {};
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            Tell(problem, "cannot read the link " + current.string() + ": " + ec.message());
            return {};
        }
        current = next.is_relative() ? current.parent_path() / next : next;
    }
    if (std::error_code ec; dangling == Dangling::IsRefused && current != path &&
                            !fs::exists(fs::symlink_status(current, ec))) {
        Tell(problem, path.string() + " is a symbolic link to " + current.string() +
                          ", which does not exist");
        return {};
    }
    return current;
}

std::string NotRegular(const std::string& path) {
    return path + " is not a regular file";
}

std::string ReadableByOthers(const std::string& path) {
    return path + " may be read by others than its owner; make it readable by its owner only " +
           "(chmod 600)";
}

// Opens the resolved target without blocking and without following a link, and checks that it
// is a regular file; then the descriptor blocks again, as files do. -1 with `missing` set when
// there is no file; -1 with the problem told when it breaks a rule.
int OpenTarget(const fs::path& target, const std::string& path, int flags, mode_t mode,
               bool& missing, std::string* problem) {
    missing = false;
    const int fd =
        ::open(target.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && !(flags & O_CREAT))
            missing = true;
        else if (error == ELOOP)
            Tell(problem, path + " turned into a symbolic link while it was opened");
        else if (error == ENXIO || error == EISDIR)
            Tell(problem, NotRegular(path));
        else
            Tell(problem, "cannot open " + path + ": " + Reason(error));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Tell(problem, NotRegular(path));
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        Tell(problem, "cannot open " + path + ": " + Reason(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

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

std::string TemporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.string() + ".tmp-" + std::to_string(static_cast<unsigned long>(::getpid())) +
           "-" + std::to_string(++counter);
}

// Writes and flushes the whole content to a new file; true when every byte reached the disk.
// Without `mode` the file gets 0644 less the umask, as a plain create gives.
bool WriteNewFile(const std::string& path, const std::string& content, std::optional<mode_t> mode,
                  std::string* problem) {
    // Owner-only until the bits asked for are set, so nothing is readable meanwhile.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode ? 0600 : 0644));
    if (fd.Get() < 0) {
        Tell(problem, "cannot create " + path + ": " + Reason(errno));
        return false;
    }
    bool ok = (!mode || ::fchmod(fd.Get(), *mode) == 0) && WriteAll(fd.Get(), content) &&
              ::fsync(fd.Get()) == 0;
    if (!ok)
        Tell(problem, "cannot write " + path + ": " + Reason(errno));
    if (!fd.Close() && ok) {
        Tell(problem, "cannot write " + path + ": " + Reason(errno));
        ok = false;
    }
    return ok;
}

} // namespace

bool Read(const std::string& path, std::string& content, std::string* problem, Secrecy secrecy) {
    content.clear();
    const fs::path target = Target(path, problem, Dangling::IsMissing);
    if (target.empty())
        return false;
    bool missing = false;
    Descriptor fd(OpenTarget(target, path, O_RDONLY, 0, missing, problem));
    if (fd.Get() < 0)
        return missing;
    struct stat info {};
    if (secrecy == Secrecy::Secret &&
        (::fstat(fd.Get(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)) {
        Tell(problem, ReadableByOthers(path));
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Tell(problem, "cannot read " + path + ": " + Reason(errno));
            return false;
        }
        if (n == 0)
            return true;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::uintmax_t> Size(const std::string& path, std::string* problem) {
    const fs::path target = Target(path, problem, Dangling::IsMissing);
    if (target.empty())
        return std::nullopt;
    bool missing = false;
    Descriptor fd(OpenTarget(target, path, O_RDONLY, 0, missing, problem));
    if (fd.Get() < 0)
        return missing ? std::optional<std::uintmax_t>(0) : std::nullopt;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        Tell(problem, "cannot read " + path + ": " + Reason(errno));
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(info.st_size);
}

bool Replace(const std::string& path, const std::string& content, std::string* problem,
             Secrecy secrecy) {
    const fs::path target = Target(path, problem, Dangling::IsRefused);
    if (target.empty())
        return false;
    std::optional<mode_t> mode;
    if (struct stat info{}; ::lstat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            Tell(problem, NotRegular(path));
            return false;
        }
        mode = info.st_mode & 07777;
    }
    if (secrecy == Secrecy::Secret)
        mode = 0600;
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
    if (!WriteNewFile(temporary, content, mode, problem)) {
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

bool Append(const std::string& path, const std::string& bytes, std::string* problem,
            Secrecy secrecy) {
    const fs::path target = Target(path, problem, Dangling::IsRefused);
    if (target.empty())
        return false;
    bool missing = false;
    Descriptor fd(OpenTarget(target, path, O_WRONLY | O_APPEND | O_CREAT,
                             secrecy == Secrecy::Secret ? 0600 : 0644, missing, problem));
    if (fd.Get() < 0)
        return false;
    if (!DataFileLock::LockDescriptor(fd.Get(), path, DataFileLock::kDefaultWait, problem))
        return false;
    if (!WriteAll(fd.Get(), bytes)) {
        Tell(problem, "cannot write " + path + ": " + Reason(errno));
        return false;
    }
    return true;
}

} // namespace DataFile

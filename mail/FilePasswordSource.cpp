// SPDX-License-Identifier: Apache-2.0
#include "mail/FilePasswordSource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor when the read is over, whichever way it ends.
class FileDescriptor {
public:
    // Takes over the descriptor, also the negative one of a failed open, which the destructor
    // leaves alone.
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, the second time perhaps a descriptor opened since.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

FilePasswordSource::FilePasswordSource(std::string path, Check check)
    : m_path(std::move(path)), m_check(check) {}

std::string FilePasswordSource::CredentialPath() {
    const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
    if (directory == nullptr || *directory == '\0')
        return {};
    std::string path = std::string(directory) + "/" + kCredentialName;
    struct stat info {};
    // Tests existence only; whether the file can be opened and holds a password shows in Read. An
    // empty path lets ForCommandLine go on to the secret store.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return path;
}

// Calls `done` before it returns. The file holds one password, so the login does not matter.
void FilePasswordSource::Fetch(const std::string& /*user*/, const std::string& /*server*/,
                               Done done) {
    std::string problem;
    std::optional<std::string> password = Read(problem);
    done(std::move(password), std::move(problem));
}

std::optional<std::string> FilePasswordSource::Read(std::string& problem) const {
    // Checked on the open file, not the name, so the file cannot be swapped in between; a FIFO
    // does not block the open.
    const FileDescriptor fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        problem = "the password file " + m_path + " could not be opened: " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // A FIFO gets through the open and is refused here. The mode is looked at only once fstat has
    // filled it in.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "the password file " + m_path + " is not a regular file";
        return std::nullopt;
    }
    // A single permission bit for group or others is enough to refuse: 0600 and 0400 pass, 0640
    // does not.
    if (m_check == Check::OwnerOnly && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = "the password file " + m_path +
                  " may be read by others than its owner; make it readable by its owner only "
                  "(chmod 600)";
        return std::nullopt;
    }
    // One byte more than allowed: a file of 4096 bytes passes, a longer one fills the buffer and
    // shows as too long without being read to its end.
    std::string content(kMaxBytes + 1, '\0');
    std::size_t length = 0;
    // A read may give fewer bytes than asked for, so it goes on until the end of the file or a
    // full buffer.
    while (length < content.size()) {
        const ssize_t n = ::read(fd.Get(), content.data() + length, content.size() - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = "the password file " + m_path + " could not be read: " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    if (length > kMaxBytes) {
        problem = "the password file " + m_path + " is longer than a password";
        return std::nullopt;
    }
    content.resize(length);
    // The first line is the password; its line end is not.
    const std::size_t end = content.find_first_of("\r\n");
    // "abc\r\n" leaves "abc"; a file that begins with a line end leaves nothing and is refused
    // below.
    if (end != std::string::npos)
        content.resize(end);
    if (content.empty()) {
        problem = "the password file " + m_path + " holds no password";
        return std::nullopt;
    }
    return content;
}

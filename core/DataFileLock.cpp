// SPDX-License-Identifier: Apache-2.0
#include "core/DataFileLock.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Tell(std::string* problem, std::string text) {
    if (problem)
        *problem = std::move(text);
}

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

// Tries the lock without blocking and sleeps between tries, since a plain blocking flock has no
// time limit. The descriptor stays the caller's: it is not closed here, on failure either.
bool DataFileLock::LockDescriptor(int fd, const std::string& name, std::chrono::milliseconds wait,
                                  std::string* problem) {
    // The steady clock keeps the wait the same length when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // EWOULDBLOCK means another holder has the lock, and EINTR that a signal came in between;
        // both are tried again. Any other error would not pass by waiting.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            Tell(problem, "cannot lock " + name + ": " + Reason(errno));
            return false;
        }
        // Checked after the attempt, so a `wait` of zero still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            Tell(problem, name + " stayed locked by another program for " +
                              std::to_string(wait.count() / 1000) + " s");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<DataFileLock> DataFileLock::Acquire(const std::string& lockPath, std::string* problem,
                                                  std::chrono::milliseconds wait) {
    // O_NOFOLLOW makes a link at the last path component fail with ELOOP, which is told apart
    // below. O_CLOEXEC matters because a flock belongs to the open file, so a program started with
    // a copy of the descriptor would keep the lock after this object is gone.
    const int fd = ::open(lockPath.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        Tell(problem, "cannot open the lock file " + lockPath + ": " +
                          (errno == ELOOP ? std::string("it is a symbolic link") : Reason(errno)));
        return std::nullopt;
    }
    // Owns the descriptor from here on, so every early return below closes it.
    DataFileLock lock(fd);
    struct stat info {};
    // Looks at the opened descriptor, not the path, so what is checked is what gets locked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Tell(problem, "the lock file " + lockPath + " is not a regular file");
        return std::nullopt;
    }
    if (!LockDescriptor(fd, lockPath, wait, problem))
        return std::nullopt;
    return lock;
}

DataFileLock::DataFileLock(DataFileLock&& other) noexcept : m_fd(other.m_fd) {
    // The source must forget the descriptor, or its destructor would close it and release the
    // lock.
    other.m_fd = -1;
}

DataFileLock& DataFileLock::operator=(DataFileLock&& other) noexcept {
    // Without this test a self-move would close the lock's own descriptor.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

DataFileLock::~DataFileLock() {
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

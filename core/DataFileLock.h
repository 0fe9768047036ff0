// SPDX-License-Identifier: Apache-2.0
#pragma once
// A lock across processes for a data file that two programs may change at once (the history's
// size check, rotation and append): an exclusive advisory lock (flock) on a lock file kept
// beside it, held while the object lives. The wait for it is bounded, so that a program that
// holds it forever costs an error, never a hang. Movable, not copyable; any thread.

#include <chrono>
#include <optional>
#include <string>

class DataFileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // Locks `lockPath` (made, owner-only, when missing; a regular file, never a link), waiting
    // at most `wait`. nullopt, with the reason in `problem` when given, when it cannot.
    static std::optional<DataFileLock> Acquire(const std::string& lockPath,
                                               std::string* problem = nullptr,
                                               std::chrono::milliseconds wait = kDefaultWait);

    // Takes an exclusive lock of an open descriptor within `wait`; `name` is the file's path
    // for the problem.
    static bool LockDescriptor(int fd, const std::string& name, std::chrono::milliseconds wait,
                               std::string* problem);

    DataFileLock(DataFileLock&& other) noexcept;
    DataFileLock& operator=(DataFileLock&& other) noexcept;
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;
    ~DataFileLock();

private:
    explicit DataFileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

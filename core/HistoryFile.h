// SPDX-License-Identifier: Apache-2.0
#pragma once
// The kept history of match records: `history.csv` in the data directory, one HistoryEntry a
// line, appended to as records are made. At a size it is rotated: history.csv becomes
// history.1.csv, history.1.csv becomes history.2.csv, and so on, keeping the last few files.
// It also answers whether a line was seen before (the same site, word and record in any kept
// file). The owner (the session) calls it from any thread; one lock guards it, and a lock file
// beside it (history.csv.lock, DataFileLock) keeps two programs that share it from rotating or
// appending at once.

#include "core/HistoryEntry.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class HistoryFile {
public:
    static constexpr const char* kFileName = "history.csv";
    // Rotated before an append would take it past this size.
    static constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
    // Older files kept beside the current one.
    static constexpr int kDefaultKeptFiles = 4;

    // The file of the data directory as it is when the object is made.
    HistoryFile();
    // A file of its own path (tests, and the data directory named on the command line).
    explicit HistoryFile(std::string path, std::uintmax_t maxBytes = kDefaultMaxBytes,
                         int keptFiles = kDefaultKeptFiles);

    // Appends one entry with the moment's local time; creates the file (and its folder) when it
    // is missing, rotating first when the line would take it past its size. False, with the
    // reason in `problem` when given, when the line could not be written.
    bool Append(const std::string& site, const std::string& word, const std::string& record,
                std::time_t moment, std::string* problem = nullptr);

    // Whether an entry of the same site, word and record is in any kept file or was appended
    // since; the files are read the first time this is asked.
    bool Seen(const std::string& site, const std::string& word, const std::string& record);

    // Every entry of the kept files, oldest first; with `since`, only those at or after that
    // moment (seconds since the epoch). Lines that are not entries are skipped, and so is a file
    // that cannot be read (a FIFO in its place), with the first such problem in `problem`.
    std::vector<HistoryEntry> Read(std::optional<std::int64_t> since = std::nullopt,
                                   std::string* problem = nullptr) const;

    // The current file and then the older ones, newest first: history.csv, history.1.csv, ...
    std::vector<std::string> Files() const;
    const std::string& Path() const { return m_path; }

private:
    std::string RotatedPath(int number) const;
    std::string LockPath() const;
    std::vector<std::string> ReadLines(std::string* problem) const;
    void Rotate();
    void LoadSeen();
    static std::string Key(std::string_view site, std::string_view word, std::string_view record);

    const std::string m_path;
    const std::uintmax_t m_maxBytes;
    const int m_keptFiles;

    mutable std::mutex m_mutex;
    bool m_seenLoaded = false;
    std::unordered_set<std::string> m_seen;
};

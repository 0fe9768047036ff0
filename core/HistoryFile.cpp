// SPDX-License-Identifier: Apache-2.0
#include "core/HistoryFile.h"

#include "core/DataDirectory.h"
#include "core/DataFile.h"
#include "core/DataFileLock.h"
#include "core/IsoTime.h"
#include "core/StringList.h"
#include "core/TextFile.h"

#include <filesystem>

namespace fs = std::filesystem;

// Appends match records to a size-limited file, moves full files to numbered names, and tells
// whether a record was seen before. Seen loads the keys of the kept files on first use; from then
// on Append adds to that set, so the files need no second reading. One mutex covers files and set:
// Rotate and LoadSeen take no lock themselves and rely on their callers holding it.
HistoryFile::HistoryFile() : HistoryFile(DataDirectory::FilePath(kFileName)) {}

HistoryFile::HistoryFile(std::string path, std::uintmax_t maxBytes, int keptFiles)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_keptFiles(keptFiles < 0 ? 0 : keptFiles) {}

std::string HistoryFile::RotatedPath(int number) const {
    // history.csv -> history.1.csv: the extension stays last, so the files still open in a
    // spreadsheet.
    const fs::path path(m_path);
    fs::path rotated = path.parent_path() / path.stem();
    rotated += "." + std::to_string(number);
    rotated += path.extension();
    return rotated.string();
}

std::vector<std::string> HistoryFile::Files() const {
    std::vector<std::string> files{m_path};
    for (int i = 1; i <= m_keptFiles; ++i)
        files.push_back(RotatedPath(i));
    return files;
}

void HistoryFile::Rotate() {
    std::error_code ec;
    if (m_keptFiles == 0) {
        fs::remove(m_path, ec);
        return;
    }
    // The oldest file goes first and the others move up from the highest number, so no rename
    // overwrites a file still to be moved. With three kept, 3 is removed, 2 becomes 3, 1 becomes 2
    // and the current file becomes 1.
    fs::remove(RotatedPath(m_keptFiles), ec);
    for (int i = m_keptFiles - 1; i >= 1; --i)
        fs::rename(RotatedPath(i), RotatedPath(i + 1), ec);
    fs::rename(m_path, RotatedPath(1), ec);
}

std::string HistoryFile::LockPath() const {
    return m_path + ".lock";
}

bool HistoryFile::Append(const std::string& site, const std::string& word,
                         const std::string& record, std::time_t moment, std::string* problem) {
    const HistoryEntry entry{IsoTime::FormatLocal(moment), site, word, record};
    const std::string line = entry.ToLine() + "\n";

    std::lock_guard lock(m_mutex);
    std::error_code ec;
    const fs::path path(m_path);
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    // Another program sharing the file checks its size, rotates and appends under the same lock.
    const std::optional<DataFileLock> shared = DataFileLock::Acquire(LockPath(), problem);
    if (!shared)
        return false;
    std::optional<std::uintmax_t> size = DataFile::Size(m_path, problem);
    if (!size)
        return false;
    if (*size > 0 && *size + line.size() > m_maxBytes) {
        Rotate();
        size = 0;
    }
    const std::string bytes = *size == 0 ? std::string(HistoryEntry::kHeader) + "\n" + line : line;
    if (!DataFile::Append(m_path, bytes, problem))
        return false;
    if (m_seenLoaded)
        m_seen.insert(Key(entry.site, entry.word, entry.record));
    return true;
}

// The time is left empty, so the same match made at two moments has one key.
std::string HistoryFile::Key(std::string_view site, std::string_view word,
                             std::string_view record) {
    // Compared as the file keeps them, line ends made blanks.
    const HistoryEntry entry{{}, std::string(site), std::string(word), std::string(record)};
    return entry.ToLine();
}

// Every line of the kept files, oldest file first, read under the lock that rotation takes, so
// that no file is missed or read twice while another program rotates. A file that cannot be read
// is left out, and the first such problem told.
std::vector<std::string> HistoryFile::ReadLines(std::string* problem) const {
    std::vector<std::string> files = Files();
    std::vector<std::string> lines;
    // Without the lock (a folder that is missing or read-only) the files are read all the same.
    std::error_code ec;
    std::optional<DataFileLock> shared;
    if (fs::exists(fs::path(m_path).parent_path(), ec))
        shared = DataFileLock::Acquire(LockPath());
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        StringList fileLines;
        std::string why;
        TextFile::ReadLines(*file, fileLines, &why);
        if (!why.empty() && problem && problem->empty())
            *problem = why;
        lines.insert(lines.end(), fileLines.begin(), fileLines.end());
    }
    return lines;
}

void HistoryFile::LoadSeen() {
    m_seen.clear();
    for (const std::string& line : ReadLines(nullptr)) {
        if (const std::optional<HistoryEntry> entry = HistoryEntry::FromLine(line))
            m_seen.insert(Key(entry->site, entry->word, entry->record));
    }
    m_seenLoaded = true;
}

bool HistoryFile::Seen(const std::string& site, const std::string& word,
                       const std::string& record) {
    std::lock_guard lock(m_mutex);
    if (!m_seenLoaded)
        LoadSeen();
    return m_seen.count(Key(site, word, record)) > 0;
}

std::vector<HistoryEntry> HistoryFile::Read(std::optional<std::int64_t> since,
                                            std::string* problem) const {
    std::vector<HistoryEntry> entries;
    std::lock_guard lock(m_mutex);
    for (const std::string& line : ReadLines(problem)) {
        std::optional<HistoryEntry> entry = HistoryEntry::FromLine(line);
        if (!entry)
            continue;
        if (since) {
            const std::optional<std::int64_t> when = IsoTime::Parse(entry->time);
            if (!when || *when < *since)
                continue;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

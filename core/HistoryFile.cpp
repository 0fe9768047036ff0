// SPDX-License-Identifier: Apache-2.0
#include "core/HistoryFile.h"

#include "core/DataDirectory.h"
#include "core/IsoTime.h"
#include "core/StringList.h"
#include "core/TextFile.h"

#include <filesystem>

namespace fs = std::filesystem;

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
    fs::remove(RotatedPath(m_keptFiles), ec);
    for (int i = m_keptFiles - 1; i >= 1; --i)
        fs::rename(RotatedPath(i), RotatedPath(i + 1), ec);
    fs::rename(m_path, RotatedPath(1), ec);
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
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        size = 0;
    if (size > 0 && size + line.size() > m_maxBytes) {
        Rotate();
        size = 0;
    }
    const std::string bytes = size == 0 ? std::string(HistoryEntry::kHeader) + "\n" + line : line;
    if (!TextFile::Append(m_path, bytes, problem))
        return false;
    if (m_seenLoaded)
        m_seen.insert(Key(entry.site, entry.word, entry.record));
    return true;
}

std::string HistoryFile::Key(std::string_view site, std::string_view word,
                             std::string_view record) {
    // Compared as the file keeps them, line ends made blanks.
    const HistoryEntry entry{{}, std::string(site), std::string(word), std::string(record)};
    return entry.ToLine();
}

void HistoryFile::LoadSeen() {
    m_seen.clear();
    for (const std::string& file : Files()) {
        StringList lines;
        TextFile::ReadLines(file, lines);
        for (const std::string& line : lines) {
            if (const std::optional<HistoryEntry> entry = HistoryEntry::FromLine(line))
                m_seen.insert(Key(entry->site, entry->word, entry->record));
        }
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

std::vector<HistoryEntry> HistoryFile::Read(std::optional<std::int64_t> since) const {
    std::vector<std::string> files = Files();
    std::vector<HistoryEntry> entries;
    std::lock_guard lock(m_mutex);
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        StringList lines;
        TextFile::ReadLines(*file, lines);
        for (const std::string& line : lines) {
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
    }
    return entries;
}

// SPDX-License-Identifier: Apache-2.0
#include "HistoryFile.h"

#include "DataDirectory.h"
#include "IsoTime.h"
#include "StringList.h"
#include "TextFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Appends the bytes with one write where the system allows it, so that two programs appending
// to the same file at once never interleave within a line.
bool AppendBytes(const std::string& path, const std::string& bytes, std::string* problem) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (problem)
            *problem = "cannot open " + path + ": " +
                       std::error_code(errno, std::generic_category()).message();
        return false;
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (!ok && problem)
        *problem = "cannot write " + path + ": " +
                   std::error_code(errno, std::generic_category()).message();
    ::close(fd);
    return ok;
#else
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out && problem)
        *problem = "cannot write " + path;
    return static_cast<bool>(out);
#endif
}

} // namespace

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
    if (!AppendBytes(m_path, bytes, problem))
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

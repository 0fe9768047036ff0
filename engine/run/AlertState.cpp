// SPDX-License-Identifier: Apache-2.0
#include "engine/run/AlertState.h"

#include "core/DataFile.h"
#include "core/DataFileLock.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The first line of the file; a file without it is not ours.
constexpr std::string_view kHeader = "# tarvolk alert state 1";

// A site or word in a field: tab, line ends and '%' as %XX, so any entry fits on one line.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // '%' is escaped along with the separators so that Unescape can take every '%' as the
        // start of a code: the word "50%", a tab and "A" become "50%25%09A". Spaces stay as they
        // are, since only the last field is split at them.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// On false, `out` may hold the part decoded so far, so the caller must not use it.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must be there: "%4" at the end of a field is refused before from_chars could
        // read past it.
        if (i + 2 >= text.size())
            return false;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // from_chars stops at the first character that is no hex digit and still reports success,
        // so "%4G" is caught only by comparing `end`.
        if (ec != std::errc() || end != text.data() + i + 3)
            return false;
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// The views point into the caller's line, which must outlive them. There is one field more than
// there are tabs, empty ones included, so an entry without line keys, which ends in a tab, still
// gives five.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

bool Flag(std::string_view field, bool& value) {
    if (field != "0" && field != "1")
        return false;
    value = field == "1";
    return true;
}

// An empty field is a valid empty list; "1f 2" gives 31 and 2. Two spaces in a row make an empty
// key and are refused.
bool Keys(std::string_view field, std::vector<std::uint64_t>& keys) {
    keys.clear();
    while (!field.empty()) {
        const std::size_t space = field.find(' ');
        const std::string_view hex = field.substr(0, space);
        std::uint64_t key = 0;
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), key, 16);
        if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size())
            return false;
        keys.push_back(key);
        if (space == std::string_view::npos)
            break;
        field.remove_prefix(space + 1);
    }
    // A longer list makes Parse refuse the whole file. SaveIfChanged writes `lines` as it finds
    // them, so whoever fills an entry has to keep to the limit.
    return keys.size() <= AlertState::kMaxLines;
}

} // namespace

std::uint64_t AlertState::LineKey(std::string_view lowerLine) {
    // Eight bytes a step, read in the same order on every machine, so that the kept file means
    // the same in every build; then mixed so that every bit counts.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // The length goes into the start value because the tail is padded with zero bits: "a" and "a"
    // followed by a zero byte have the same tail and differ only here. Any change to these steps
    // or constants makes the keys in existing files match no line.
    std::uint64_t hash = 0xCBF29CE484222325ull ^ (lowerLine.size() * kMultiplier);
    const auto* bytes = reinterpret_cast<const unsigned char*>(lowerLine.data());
    std::size_t left = lowerLine.size();
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t chunk = 0;
        // Going from byte 7 down to byte 0 leaves the first byte lowest, whatever the machine's
        // byte order.
        for (int i = 7; i >= 0; --i)
            chunk = chunk << 8 | bytes[i];
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 32;
    }
    std::uint64_t tail = 0;
    for (std::size_t i = left; i > 0; --i)
        tail = tail << 8 | bytes[i - 1];
    hash = (hash ^ tail) * kMultiplier;
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
}

// Adds to m_entries without clearing it, and on false leaves the entries read before the bad line.
// Load therefore clears them, and TakeOthers parses into an object of its own.
bool AlertState::Parse(const std::string& text, std::size_t& badLine) {
    std::istringstream in(text);
    std::string line;
    std::size_t number = 0;
    std::string site;
    std::string word;
    while (std::getline(in, line)) {
        ++number;
        badLine = number;
        // getline removes only the line feed. A '\r' here can't belong to a site or word, as
        // Escape writes those as %0D.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kHeader)
                return false;
            continue;
        }
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = Fields(line);
        Entry entry;
        if (fields.size() != 5 || !Unescape(fields[0], site) || !Unescape(fields[1], word) ||
            !Flag(fields[2], entry.present) || !Flag(fields[3], entry.linesKnown) ||
            !Keys(fields[4], entry.lines))
            return false;
        // When a site and word occur twice, the later line wins.
        m_entries[{site, word}] = std::move(entry);
    }
    return number > 0;
}

bool AlertState::Load(std::string* problem) {
    m_entries.clear();
    m_touched.clear();
    m_changed = false;
    m_rewrite = false;
    std::string text;
    std::string why;
    const bool read = DataFile::Read(m_path, text, &why);
    std::size_t badLine = 0;
    // Empty text is accepted before Parse sees it, because Parse refuses a text without the
    // header.
    if (read && (text.empty() || Parse(text, badLine)))
        return true;
    m_entries.clear();
    // Set aside, not removed: the user may want to look at it. The next save makes a new one.
    std::error_code ec;
    fs::rename(m_path, SetAsidePath(), ec);
    if (problem) {
        *problem = "The alert state file " + m_path + " could not be read";
        if (!read)
            *problem += " (" + why + ")";
        else if (badLine > 0)
            *problem += " (line " + std::to_string(badLine) + ")";
        *problem += ec ? "; it could not be set aside: " + ec.message()
                       : "; it was set aside as " + SetAsidePath() + " and is made anew";
    }
    // Marked changed though the state is empty, so the next save makes a file. With m_rewrite set,
    // that save doesn't merge from the old file, which may still be in place if the rename failed.
    m_changed = true;
    m_rewrite = true;
    return false;
}

void AlertState::KeepOnly(const std::vector<std::string>& sites,
                          const std::vector<std::string>& words) {
    const std::set<std::string> siteSet(sites.begin(), sites.end());
    const std::set<std::string> wordSet(words.begin(), words.end());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!siteSet.count(it->first.first) || !wordSet.count(it->first.second)) {
            // The key is noted before the erase ends its life. Without the note, TakeOthers would
            // bring the dropped entry back from the file.
            m_touched.insert(it->first);
            it = m_entries.erase(it);
            m_changed = true;
        } else {
            ++it;
        }
    }
}

void AlertState::TakeOthers() {
    std::string text;
    AlertState file(m_path);
    std::size_t badLine = 0;
    if (!DataFile::Read(m_path, text) || text.empty() || !file.Parse(text, badLine))
        return; // nothing, or nothing to keep: this state replaces it
    for (auto& [key, entry] : file.m_entries) {
        // The file's version replaces ours for each key not in m_touched, so a change made through
        // At without MarkChanged is lost here. The replaced entry's rawLines come back empty, as
        // the file doesn't hold them.
        if (!m_touched.count(key))
            m_entries[key] = std::move(entry);
    }
}

bool AlertState::SaveIfChanged(std::string* problem) {
    if (!m_changed)
        return true;
    // Taken before the file is read and held until it is replaced; otherwise another program's
    // save between the two steps would be overwritten.
    const std::optional<DataFileLock> lock = DataFileLock::Acquire(m_path + ".lock", problem);
    if (!lock)
        return false;
    if (!m_rewrite)
        TakeOthers();
    std::string text(kHeader);
    text += '\n';
    for (const auto& [key, entry] : m_entries) {
        if (!entry.present && !entry.linesKnown)
            continue; // nothing learnt yet
        // The field order must match the one Parse reads.
        text += Escape(key.first) + '\t' + Escape(key.second) + '\t' + (entry.present ? "1" : "0") +
                '\t' + (entry.linesKnown ? "1" : "0") + '\t';
        // A 64-bit key has at most 16 hex digits, so to_chars can't run out of room. It writes no
        // terminating zero, hence the append up to `end`.
        char hex[17];
        for (std::size_t i = 0; i < entry.lines.size(); ++i) {
            const auto [end, ec] = std::to_chars(hex, hex + sizeof hex, entry.lines[i], 16);
            (void)ec;
            if (i > 0)
                text += ' ';
            text.append(hex, end);
        }
        text += '\n';
    }
    if (!DataFile::Replace(m_path, text, problem))
        return false;
    // Reset only after the file was replaced: after a failure the flags and touched keys stay, and
    // the next save merges and writes the same changes again.
    m_changed = false;
    m_rewrite = false;
    m_touched.clear();
    return true;
}

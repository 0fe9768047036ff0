// SPDX-License-Identifier: Apache-2.0
#include "core/Preferences.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/TextFile.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Gives a view into the caller's buffer, not a copy, so the result must not outlive that text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes an unsigned char because bytes of 0x80 and above, as in UTF-8 text, could be negative as
// plain char and would then pass for control characters.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The key of a `key = value` line, or an empty view for a comment, a blank or a stray line.
std::string_view KeyOf(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#')
        return {};
    // The first '=' ends the key, so a value may hold further ones: "a = b=c" has the key "a".
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return {};
    return Trim(trimmed.substr(0, equals));
}

} // namespace

void Preferences::Load(std::string* problem) {
    LoadFrom(DataDirectory::FilePath(kFileName), problem);
}

bool Preferences::Save() const {
    return SaveTo(DataDirectory::FilePath(kFileName));
}

void Preferences::LoadFrom(const std::string& path, std::string* problem) {
    m_lines.RemoveAll();
    TextFile::ReadLines(path, m_lines, problem);
}

bool Preferences::SaveTo(const std::string& path) const {
    // Writes the kept lines themselves rather than parsed pairs, which is how comments, blank
    // lines and unknown keys survive.
    return TextFile::WriteAtomically(path, TextFile::JoinLines(m_lines));
}

int Preferences::Find(std::string_view key) const {
    // The last line with the key counts, as a hand-edited file would be read by eye.
    for (int i = m_lines.GetCount() - 1; i >= 0; --i) {
        // The key must match exactly, including its case.
        if (KeyOf(m_lines.Items()[static_cast<std::size_t>(i)]) == key)
            return i;
    }
    return -1;
}

std::optional<std::string> Preferences::Get(std::string_view key) const {
    const int index = Find(key);
    if (index < 0)
        return std::nullopt;
    const std::string& line = m_lines.Items()[static_cast<std::size_t>(index)];
    // A line found under a real key has an '=', and the value is what follows the first one with
    // the blanks around it trimmed.
    return std::string(Trim(std::string_view(line).substr(line.find('=') + 1)));
}

std::string Preferences::GetOr(std::string_view key, std::string fallback) const {
    std::optional<std::string> value = Get(key);
    return value ? std::move(*value) : std::move(fallback);
}

bool Preferences::GetFlag(std::string_view key, bool fallback) const {
    const std::optional<std::string> value = Get(key);
    if (!value)
        return fallback;
    const std::string lower = AsciiCase::ToLower(*value);
    if (lower == "on" || lower == "yes" || lower == "true" || lower == "1")
        return true;
    if (lower == "off" || lower == "no" || lower == "false" || lower == "0")
        return false;
    return fallback;
}

bool Preferences::Set(std::string_view key, std::string_view value) {
    if (key.empty())
        return false;
    for (const char c : key) {
        // An '=' would end the key early when the line is read back, a leading '#' would turn it
        // into a comment, and blanks at the ends would be trimmed off.
        if (c == '=' || c == '#' || IsBlank(c) || IsControl(static_cast<unsigned char>(c)))
            return false;
    }
    for (const char c : value) {
        // A line break in the value would become a second line of the file on the next load. A tab
        // does no such harm and may stay.
        if (IsControl(static_cast<unsigned char>(c)) && c != '\t')
            return false;
    }
    std::string line(key);
    line += " = ";
    line += Trim(value);
    const int index = Find(key);
    if (index < 0) {
        m_lines.Add(std::move(line));
        return true;
    }
    // Rebuilds the list with one line exchanged, so the entry keeps its place among the comments.
    // Earlier duplicates stay: with "a = 1" and "a = 2", setting a to 3 leaves "a = 1" and "a =
    // 3", and Get returns 3.
    StringList lines;
    for (int i = 0; i < m_lines.GetCount(); ++i)
        lines.Add(i == index ? line : m_lines.GetAt(i));
    m_lines = std::move(lines);
    return true;
}

void Preferences::Remove(std::string_view key) {
    // Repeats until no line has the key, since dropping just the last duplicate would bring an
    // earlier value back into force.
    for (int index = Find(key); index >= 0; index = Find(key))
        m_lines.RemoveAt(index);
}

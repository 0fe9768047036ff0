// SPDX-License-Identifier: Apache-2.0
#include "core/SettingsStore.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/TextFile.h"

#include <cctype>
#include <climits>

// Keeps the settings in process-wide values and moves each of them whole between memory and its
// own file. The lists have no lock, while the two integers are atomic so that another thread can
// read them. Loading the email settings does not update the email switch: ApplyEmailSwitchRule
// derives it from the loaded list and has to be called afterwards.
StringList g_webSites;
StringList g_searchWords;
StringList g_emailSettings;
// The 10 holds until LoadSearchRate runs, which starts from 0 whether or not the file exists.
std::atomic<int> g_searchRate{10};
std::atomic<int> g_emailEnabled{0};

namespace {

void LoadList(const char* fileName, StringList& list, std::string* problem) {
    list.RemoveAll();
    TextFile::ReadLines(DataDirectory::FilePath(fileName), list, problem);
}

bool SaveList(const char* fileName, const StringList& list, std::string* problem) {
    return TextFile::WriteAtomically(DataDirectory::FilePath(fileName), TextFile::JoinLines(list),
                                     problem);
}

} // namespace

void LoadWebSites(std::string* problem) {
    LoadList(SettingsFiles::kWebSites, g_webSites, problem);
}
void LoadSearchWords(std::string* problem) {
    LoadList(SettingsFiles::kSearchWords, g_searchWords, problem);
}
void LoadEmailSettings(std::string* problem) {
    LoadList(SettingsFiles::kEmailSettings, g_emailSettings, problem);
}

void LoadSearchRate(std::string* problem) {
    g_searchRate = 0;
    StringList lines;
    TextFile::ReadLines(DataDirectory::FilePath(SettingsFiles::kSearchRate), lines, problem);
    // Each line overwrites the rate, so the last one counts: "5" followed by "20" gives 20.
    for (const auto& line : lines)
        g_searchRate = ParseRate(line);
}

bool SaveWebSites(std::string* problem) {
    return SaveList(SettingsFiles::kWebSites, g_webSites, problem);
}
bool SaveSearchWords(std::string* problem) {
    return SaveList(SettingsFiles::kSearchWords, g_searchWords, problem);
}
bool SaveEmailSettings(std::string* problem) {
    return SaveList(SettingsFiles::kEmailSettings, g_emailSettings, problem);
}

bool SaveSearchRate(std::string* problem) {
    return TextFile::WriteAtomically(DataDirectory::FilePath(SettingsFiles::kSearchRate),
                                     std::to_string(g_searchRate.load()), problem);
}

void ApplyEmailSwitchRule() {
    // EMAIL_SWITCH is index 3, so a shorter list has no such entry to read.
    if (g_emailSettings.GetCount() < 4)
        return;
    g_emailEnabled = AsciiCase::Equal(g_emailSettings.GetAt(EMAIL_SWITCH), "email on") ? 1 : 0;
}

int ParseRate(const std::string& line) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    // The cast is needed because isspace is undefined for negative values other than EOF.
    while (i < n && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    bool negative = false;
    if (i < n && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < n && line[i] >= '0' && line[i] <= '9') {
        value = value * 10 + (line[i] - '0');
        // Clamping to 2147483648, one above INT_MAX, keeps the next multiplication by ten within
        // long long and still lets "-2147483648" come out as INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // stays clamped from here on
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    // Reading stops at the first character that is no digit, so " -12x" gives -12 and a line
    // without a leading number gives 0.
    return static_cast<int>(value);
}

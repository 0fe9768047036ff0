// SPDX-License-Identifier: Apache-2.0
#pragma once
// The settings store: the user's site list, word list, email settings, search rate and email
// switch, as process-wide values, with the load and save operation of each of its four files.
// Only the user-interface thread touches the lists; the worker reads the two integers.

#include "core/StringList.h"

#include <atomic>
#include <string>

extern StringList g_webSites;
extern StringList g_searchWords;
extern StringList g_emailSettings;
extern std::atomic<int> g_searchRate;
extern std::atomic<int> g_emailEnabled;

namespace SettingsFiles {
inline constexpr const char* kWebSites = "websites.dat";
inline constexpr const char* kSearchWords = "words.dat";
inline constexpr const char* kSearchRate = "settings.dat";
inline constexpr const char* kEmailSettings = "email.dat";
inline constexpr const char* kMatchPage = "pgmatch.html";
} // namespace SettingsFiles

// Positions in g_emailSettings.
enum EmailSetting { EMAIL_SMTP_SERVER = 0, EMAIL_FROM = 1, EMAIL_TO = 2, EMAIL_SWITCH = 3 };

// A missing or unreadable file leaves an empty list (rate 0); one that breaks the data
// directory's rules (DataFile: a FIFO, a folder, someone else's link) does too, and says so in
// `problem` when given.
void LoadWebSites(std::string* problem = nullptr);
void LoadSearchWords(std::string* problem = nullptr);
void LoadSearchRate(std::string* problem = nullptr);
void LoadEmailSettings(std::string* problem = nullptr);

// Saves write the whole file anew, in one step, and say whether it worked; when it did not and
// `problem` is given, they say there why (TextFile::WriteAtomically).
bool SaveWebSites(std::string* problem = nullptr);
bool SaveSearchWords(std::string* problem = nullptr);
bool SaveSearchRate(std::string* problem = nullptr);
bool SaveEmailSettings(std::string* problem = nullptr);

// With at least four email settings, switches email alerts on exactly when the fourth equals
// "email on" with case ignored, and off otherwise; with fewer it leaves the switch alone.
void ApplyEmailSwitchRule();

// The rate as the standard atoi reads a line (white space, sign, digits), clamped to int.
int ParseRate(const std::string& line);

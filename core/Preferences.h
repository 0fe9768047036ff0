// SPDX-License-Identifier: Apache-2.0
#pragma once
// The program's own settings beyond the four historic files: one text file, `preferences.conf`
// in the data directory, of `key = value` lines (blank lines and lines starting with '#' are
// kept as they are). A missing file means every default. Unknown keys survive a save, so an
// older program never drops what a newer one wrote. A value object: the owner (the session or a
// dialog) loads it, reads and changes it on its own thread, and saves it.

#include "core/StringList.h"

#include <optional>
#include <string>
#include <string_view>

namespace PreferenceKeys {
// Connection security of the email alerts: "none" (default), "starttls" or "tls".
inline constexpr const char* kSmtpSecurity = "smtp.security";
// The SMTP port when the server entry of email.dat names none; default by security.
inline constexpr const char* kSmtpPort = "smtp.port";
// The SMTP login name; empty or missing: no login.
inline constexpr const char* kSmtpUser = "smtp.user";
// How pages are read: "source" (default), "text" or "rendered".
inline constexpr const char* kMatchMode = "match.mode";
// "on": no mail and no notification for a line already in the history.
inline constexpr const char* kNewOnly = "alerts.new_only";
// When a hit becomes a record: "once" (default), "new-lines" or "appears".
inline constexpr const char* kAlertRule = "alerts.rule";
// "on": under the appears rule, the entry that a word is no longer found alerts as a record does.
inline constexpr const char* kAlertGone = "alerts.gone";
// "on": a desktop notification for each new record (default: on in the window program, off in
// tarvolk-cli, whose --notify turns it on for a run).
inline constexpr const char* kNotify = "alerts.notify";
// "on": closing the main window hides it in the tray.
inline constexpr const char* kCloseToTray = "window.close_to_tray";
// "on": a record in the window program sounds an alarm again and again until acknowledged.
inline constexpr const char* kAlarm = "alarm.on";
// Minutes after which an alarm nobody acknowledged goes to the channels marked ?escalate=on;
// missing or 0: never.
inline constexpr const char* kAlarmEscalate = "alarm.escalate_minutes";
// The User-Agent of every request; empty or missing: "Tarvolk/VERSION (+address)".
inline constexpr const char* kUserAgent = "fetch.user_agent";
// The least seconds between two requests to one host (0 to 60, decimals allowed; default 1).
inline constexpr const char* kHostDelay = "fetch.host_delay";
} // namespace PreferenceKeys

class Preferences {
public:
    static constexpr const char* kFileName = "preferences.conf";

    // Reads the file of the data directory; a missing or unreadable file leaves no entries, and
    // one that breaks the data directory's rules (DataFile) says so in `problem` when given.
    void Load(std::string* problem = nullptr);
    // Writes the whole file anew in one step; false when that failed (the old file stays).
    bool Save() const;
    // As Load and Save, from and to a given path (tests, `--data-dir`).
    void LoadFrom(const std::string& path, std::string* problem = nullptr);
    bool SaveTo(const std::string& path) const;

    std::optional<std::string> Get(std::string_view key) const;
    std::string GetOr(std::string_view key, std::string fallback) const;
    // "on", "yes", "true" or "1" (ASCII case ignored) is true; "off", "no", "false", "0" false;
    // anything else, or no entry, gives the fallback.
    bool GetFlag(std::string_view key, bool fallback) const;
    // Replaces the key's value, or appends the key. Refuses (false) a key that is empty or holds
    // '=', '#', white space or a control character, and a value with a control character.
    bool Set(std::string_view key, std::string_view value);
    void SetFlag(std::string_view key, bool on) { Set(key, on ? "on" : "off"); }
    void Remove(std::string_view key);

    // The file's lines as they will be written.
    const StringList& Lines() const { return m_lines; }

private:
    // Index of the line that holds the key, or -1.
    int Find(std::string_view key) const;

    StringList m_lines;
};

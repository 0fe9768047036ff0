// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the new-lines and appears rules remember of each site and word, between downloads and
// between runs: whether the word was on the site's page at its last complete download, and
// which lines held it then (a hash of each line in lower case, at most kMaxLines, the oldest
// dropped first). Kept in one file of ours in the data directory, written in one step whenever
// it has changed, under a lock beside it (the window program and tarvolk-cli may share it): what
// another program wrote meanwhile is kept for the sites and words this one did not change. The
// run owns one and uses it on the worker's thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AlertState {
public:
    static constexpr const char* kFileName = "alert-state.txt";
    // The lines remembered for one site and word.
    static constexpr std::size_t kMaxLines = 1000;

    struct Entry {
        bool present = false;    // found in the last complete download
        bool linesKnown = false; // `lines` holds a download's lines (new-lines has checked)
        std::vector<std::uint64_t> lines; // LineKey of each line that held the word, oldest first
        // The key of each of those lines as read (RecordSink's, never saved), 0 when not known:
        // a line read as it was last time needs no lowering. Empty, or as long as `lines`.
        std::vector<std::uint64_t> rawLines;
    };

    explicit AlertState(std::string path) : m_path(std::move(path)) {}

    // Reads the file; a missing one is an empty state. A file that cannot be read (not ours,
    // broken, unreadable) is set aside under the name SetAsidePath gives and the state starts
    // empty: false then, with a sentence for the error list in `problem`.
    bool Load(std::string* problem);
    // Drops the state of every site and word that is not in the lists.
    void KeepOnly(const std::vector<std::string>& sites, const std::vector<std::string>& words);

    // The entry of a site and word, made empty when there is none.
    Entry& At(const std::string& site, const std::string& word) { return m_entries[{site, word}]; }
    // The entry of a site and word was changed through At: the next save writes it.
    void MarkChanged(const std::string& site, const std::string& word) {
        m_touched.insert({site, word});
        m_changed = true;
    }
    // Writes the file when it has changed since it was read or saved; false, with the reason
    // in `problem`, when that failed (it is tried again at the next save).
    bool SaveIfChanged(std::string* problem);

    const std::string& Path() const { return m_path; }
    std::string SetAsidePath() const { return m_path + ".unreadable"; }
    // The key of a line: a hash of its lower-case text, the same in every build.
    static std::uint64_t LineKey(std::string_view lowerLine);

private:
    using Key = std::pair<std::string, std::string>;
    bool Parse(const std::string& text, std::size_t& badLine);
    // What the file holds now for the entries this program did not change.
    void TakeOthers();

    const std::string m_path;
    std::map<Key, Entry> m_entries;
    std::set<Key> m_touched; // changed or dropped since the last save
    bool m_changed = false;
    bool m_rewrite = false; // the file was set aside: write this state whole
};

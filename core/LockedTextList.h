// SPDX-License-Identifier: Apache-2.0
#pragma once
// A list of texts that two threads share: the document's match records and its error messages.
// Every entry is stored as valid UTF-8 (an ill-formed sequence becomes U+FFFD) and, when the
// list has a length cap, cut on a character boundary to that many bytes. The list keeps a
// running count of the entries ever added, so a reader can take what came since it last looked.
// One mutex of its own, held for one operation only; texts leave as copies.

#include "core/StringList.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class LockedTextList {
public:
    explicit LockedTextList(std::size_t maxLength = SIZE_MAX) : m_maxLength(maxLength) {}
    LockedTextList(const LockedTextList&) = delete;
    LockedTextList& operator=(const LockedTextList&) = delete;

    void Clear();
    // Appends the text and returns its index.
    int Add(std::string text);
    // Drops the oldest entries until fewer than `keep` are left, then appends the text, all in
    // one hold of the lock, so two writers at once never leave more than `keep`.
    void AddKeepingLatest(std::string text, int keep);
    // Drops the oldest entry (if any), then appends the text.
    void DropOldestAndAdd(std::string text);

    // A copy of the entry at an index; an index outside the list gives an empty text.
    std::string Get(int index) const;
    int Count() const;
    // The entries added since a reader last looked, oldest first: `seen` is the reader's count
    // of entries ever added and is brought up to date, or up to `upTo` (an earlier Added())
    // when given. Entries dropped or cleared since are not returned.
    std::vector<std::string> TakeNew(std::uint64_t& seen, std::uint64_t upTo = UINT64_MAX) const;
    // How many entries were ever added to this list.
    std::uint64_t Added() const;

private:
    std::string Stored(std::string text) const;

    const std::size_t m_maxLength;
    mutable std::mutex m_mutex;
    StringList m_entries;      // under m_mutex
    std::uint64_t m_added = 0; // under m_mutex; never goes back
};

// SPDX-License-Identifier: Apache-2.0
#include "core/LockedTextList.h"

#include "core/Utf8.h"

#include <algorithm>
#include <utility>

// Needs no lock, as it reads only the constant cap; the writers call it before taking the mutex to
// keep the hold short.
std::string LockedTextList::Stored(std::string text) const {
    // A page's bytes are matched as they are, but what is shown, printed and mailed is text.
    text = utf8::MakeValid(std::move(text));
    // Measured after the repair, because a replacement character takes three bytes and can make
    // the text longer.
    if (text.size() > m_maxLength)
        text.resize(utf8::SafeCutPosition(text, m_maxLength));
    return text;
}

// Leaves `m_added` alone, so the counts readers hold stay valid and the next entry still shows as
// new.
void LockedTextList::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.RemoveAll();
}

int LockedTextList::Add(std::string text) {
    text = Stored(std::move(text));
    std::lock_guard lock(m_mutex);
    ++m_added;
    return m_entries.Add(std::move(text));
}

void LockedTextList::AddKeepingLatest(std::string text, int keep) {
    text = Stored(std::move(text));
    std::lock_guard lock(m_mutex);
    // With `keep` 3 and three entries, one goes and the new one makes three again. The empty test
    // ends the loop when `keep` is 0 or less.
    while (m_entries.GetCount() >= keep && !m_entries.IsEmpty())
        m_entries.RemoveAt(0);
    ++m_added;
    m_entries.Add(std::move(text));
}

void LockedTextList::DropOldestAndAdd(std::string text) {
    text = Stored(std::move(text));
    std::lock_guard lock(m_mutex);
    m_entries.RemoveAt(0);
    ++m_added;
    m_entries.Add(std::move(text));
}

std::string LockedTextList::Get(int index) const {
    std::lock_guard lock(m_mutex);
    return m_entries.GetAt(index);
}

int LockedTextList::Count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.GetCount();
}

std::vector<std::string> LockedTextList::TakeNew(std::uint64_t& seen, std::uint64_t upTo) const {
    std::lock_guard lock(m_mutex);
    const std::uint64_t last = std::min(upTo, m_added);
    std::vector<std::string> out;
    // Nothing new: `seen` is left as it is and never moves back, even for an older `upTo`.
    if (last <= seen)
        return out;
    // Entry i of the list is the (added - count + 1 + i)th ever added.
    const std::uint64_t count = static_cast<std::uint64_t>(m_entries.GetCount());
    // With 10 added and 4 kept, the first kept is number 7. A reader at 5 starts at 7, since 6 is
    // gone, and gets indexes 0 to 3. For an empty list this is one past `m_added`, so the loop
    // does not run.
    const std::uint64_t firstKept = m_added - count + 1;
    for (std::uint64_t n = std::max(seen + 1, firstKept); n <= last; ++n)
        out.push_back(m_entries.GetAt(static_cast<int>(n - firstKept)));
    // Moves past dropped entries as well, so they are not looked for again.
    seen = last;
    return out;
}

std::uint64_t LockedTextList::Added() const {
    std::lock_guard lock(m_mutex);
    return m_added;
}

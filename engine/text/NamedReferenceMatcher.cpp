// SPDX-License-Identifier: Apache-2.0
#include "engine/text/NamedReferenceMatcher.h"

#include "engine/text/NamedReferences.h"

#include <algorithm>

// Narrows a half-open range of table indexes by one character per Add and remembers the last name
// met whole. A fresh object holds an empty range, so Reset must run before the first Add and again
// before each new name.
void NamedReferenceMatcher::Reset() {
    m_lo = 0;
    m_hi = NamedReferences::kEntryCount;
    m_length = 0;
    m_matchLength = 0;
}

bool NamedReferenceMatcher::Add(char c) {
    using NamedReferences::kEntries;
    const auto at = m_length;
    const auto key = static_cast<unsigned char>(c);
    // Within the range every name begins with the same m_length characters, so they are
    // ordered by the character at m_length (a name that ends there sorts first, as 0).
    const auto byte = [at](const NamedReferences::Entry& entry) {
        return static_cast<unsigned char>(entry.name[at]);
    };
    const auto* first = std::lower_bound(
        kEntries + m_lo, kEntries + m_hi, key,
        [&](const NamedReferences::Entry& entry, unsigned char k) { return byte(entry) < k; });
    const auto* last = std::upper_bound(
        first, kEntries + m_hi, key,
        [&](unsigned char k, const NamedReferences::Entry& entry) { return k < byte(entry); });
    // Nothing has changed yet on this return, so the match found so far stands. A zero byte would
    // otherwise select a name that ends here and move m_length past its terminator.
    if (first == last || key == 0)
        return false;
    m_lo = static_cast<std::size_t>(first - kEntries);
    m_hi = static_cast<std::size_t>(last - kEntries);
    ++m_length;
    // The shortest name sorts first, so a name complete at this length is at m_lo.
    if (kEntries[m_lo].name[m_length] == '\0') {
        m_match = m_lo;
        m_matchLength = m_length;
    }
    return true;
}

const char* NamedReferenceMatcher::MatchValue() const {
    return m_matchLength ? NamedReferences::kEntries[m_match].value : "";
}

bool NamedReferenceMatcher::MatchEndsWithSemicolon() const {
    return m_matchLength && NamedReferences::kEntries[m_match].name[m_matchLength - 1] == ';';
}

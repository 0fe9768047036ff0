// SPDX-License-Identifier: Apache-2.0
#include "core/StringList.h"

#include <utility>

int StringList::Add(std::string text) {
    m_items.push_back(std::move(text));
    return static_cast<int>(m_items.size()) - 1;
}

std::string StringList::GetAt(int index) const {
    // The index is tested while still signed, so a negative one never reaches the cast to size_t.
    if (index < 0 || index >= GetCount())
        return {};
    return m_items[static_cast<size_t>(index)];
}

void StringList::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return;
    m_items.erase(m_items.begin() + index);
}

void StringList::RemoveAll() {
    m_items.clear();
    // clear() alone keeps the capacity; this requests that the memory be released too.
    m_items.shrink_to_fit();
}

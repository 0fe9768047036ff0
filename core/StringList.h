// SPDX-License-Identifier: Apache-2.0
#pragma once
// An ordered, growable list of 8-bit texts indexed from 0: the settings lists, the run's copies
// of them and the match and error lists all use it. The list owns its texts.

#include <string>
#include <vector>

class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<std::string> items) : m_items(items) {}

    // Appends a copy of the text and returns its index.
    int Add(std::string text);
    // A copy of the element at an index; an index outside the list gives an empty text.
    std::string GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Removes one element; an index outside the list changes nothing.
    void RemoveAt(int index);
    void RemoveAll();

    const std::vector<std::string>& Items() const { return m_items; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    bool operator==(const StringList& other) const = default;

private:
    std::vector<std::string> m_items;
};

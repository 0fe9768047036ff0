// SPDX-License-Identifier: Apache-2.0
#include "frontend/ListRules.h"

#include "core/AsciiCase.h"
#include "core/Limits.h"
#include "engine/match/CaseFold.h"

namespace {

// The length of the scheme and host at the start of an address: "scheme://authority" up to
// the path, query or fragment; for an address without a scheme, the part before any of them.
std::size_t OriginLength(std::string_view address) {
    std::size_t start = 0;
    const std::size_t colon = address.find("://");
    const bool hasScheme = colon != std::string_view::npos && colon > 0 &&
                           address.substr(0, colon).find_first_not_of(
                               "abcdefghijklmnopqrstuvwxyz"
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") == std::string_view::npos;
    if (hasScheme)
        start = colon + 3;
    const std::size_t end = address.find_first_of("/?#", start);
    return end == std::string_view::npos ? address.size() : end;
}

} // namespace

int ListRules::MaxEntries() const {
    return m_kind == Kind::WebSites ? Limits::kMaxSites : Limits::kMaxWords;
}

std::string ListRules::StoredForm(std::string_view typed) const {
    return m_kind == Kind::WebSites ? WithScheme(typed) : std::string(typed);
}

std::string ListRules::WithScheme(std::string_view text) {
    if (text.empty())
        return {};
    if (AsciiCase::Equal(text.substr(0, 7), "file://"))
        return std::string(text);
    // Only these four spellings count; "Https://" and the like get a prefix of their own.
    for (const std::string_view scheme : {"http://", "HTTP://", "https://", "HTTPS://"}) {
        if (text.find(scheme) != std::string_view::npos)
            return std::string(text);
    }
    return "http://" + std::string(text);
}

std::string_view ListRules::WithoutTrailingLineEnds(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

int ListRules::FindLast(const StringList& list, std::string_view text) {
    const std::string folded = CaseFold::Lower(text);
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        if (CaseFold::Lower(list.Items()[static_cast<std::size_t>(i)]) == folded)
            return i;
    }
    return -1;
}

bool ListRules::SameAddress(std::string_view a, std::string_view b) {
    const std::size_t originA = OriginLength(a);
    const std::size_t originB = OriginLength(b);
    return a.substr(originA) == b.substr(originB) &&
           CaseFold::Lower(a.substr(0, originA)) == CaseFold::Lower(b.substr(0, originB));
}

int ListRules::FindEntry(const StringList& list, std::string_view text) const {
    if (m_kind == Kind::SearchWords)
        return FindLast(list, text);
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        if (SameAddress(list.Items()[static_cast<std::size_t>(i)], text))
            return i;
    }
    return -1;
}

ListRules::Result ListRules::Add(StringList& list, std::string_view typed) const {
    const std::string_view text = WithoutTrailingLineEnds(typed);
    if (list.GetCount() >= MaxEntries()) {
        const std::string what =
            m_kind == Kind::WebSites ? " web sites" : " search words or phrases";
        return {Outcome::Full, std::string(text),
                "The list is full: it holds at most " + std::to_string(MaxEntries()) + what +
                    "; delete one to add another"};
    }
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return {Outcome::LineBreak, std::string(text),
                "An entry cannot hold a line break; add one entry at a time"};
    if (text.empty())
        return {Outcome::Empty, {}, {}};
    const std::string stored = StoredForm(text);
    if (FindEntry(list, stored) >= 0)
        return {Outcome::AlreadyListed, stored, stored + " is already in the list"};
    list.Add(stored);
    return {Outcome::Added, stored, "Added " + stored + " to list"};
}

ListRules::Result ListRules::Delete(StringList& list, std::string_view typed) const {
    const std::string_view text = WithoutTrailingLineEnds(typed);
    const int index = FindEntry(list, text);
    if (index < 0 && text.empty())
        return {Outcome::Empty, {}, {}};
    if (index < 0)
        return {Outcome::NotListed, std::string(text), std::string(text) + " is not in the list"};
    list.RemoveAt(index);
    // The message names the text as given, not the stored form.
    return {Outcome::Deleted, std::string(text), "Deleted " + std::string(text) + " from list"};
}

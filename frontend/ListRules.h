// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the web site list and the search word list are edited, once for every front end: the list
// dialogs and tarvolk-cli's list commands both change a settings list only through Add and
// Delete here, and show the message that comes back. A value object without state of its own;
// the caller owns the list and saves it.

#include "core/StringList.h"

#include <string>
#include <string_view>

class ListRules {
public:
    enum class Kind { WebSites, SearchWords };

    enum class Outcome {
        Added,
        Deleted,
        Empty,         // nothing typed (and, for Delete, no empty entry listed)
        LineBreak,     // the text holds a line break (one entry at a time)
        Full,          // the list holds its most entries
        AlreadyListed, // an equal entry (SameEntry) is in the list
        NotListed,     // no entry equals the text
    };

    struct Result {
        Outcome outcome;
        // For Added, the text as stored; for Deleted, the text as given; else the text given.
        std::string text;
        // What to tell the user: "Added … to list", "Deleted … from list", or why nothing changed
        // (empty only for Outcome::Empty).
        std::string message;

        bool Changed() const { return outcome == Outcome::Added || outcome == Outcome::Deleted; }
    };

    explicit ListRules(Kind kind) : m_kind(kind) {}

    Kind GetKind() const { return m_kind; }
    // 20 web sites, 100 search words or phrases.
    int MaxEntries() const;

    // Appends the text in its stored form, unless the list is full, the text is empty or holds
    // a line break, or an equal entry is listed. Line ends at the end of the text (a pasted
    // line) are dropped first.
    Result Add(StringList& list, std::string_view typed) const;
    // Removes the last entry equal to the text (SameEntry).
    Result Delete(StringList& list, std::string_view typed) const;

    // The form in which Add stores a text: for web sites, with "http://" in front (WithScheme).
    std::string StoredForm(std::string_view typed) const;

    // The text with "http://" in front, unless it is empty, already holds one of "http://",
    // "HTTP://", "https://" or "HTTPS://" anywhere (letter case exact: "Https://" gets a prefix),
    // or starts with "file://" (letter case ignored): a local page stays as it is.
    static std::string WithScheme(std::string_view text);
    // The text without the CR and LF bytes at its end.
    static std::string_view WithoutTrailingLineEnds(std::string_view text);
    // Index of the last entry equal to the text with letter case ignored (every letter that has a
    // case, as the match finder folds it), or -1.
    static int FindLast(const StringList& list, std::string_view text);
    // Whether two web addresses name one page: the scheme and host (what comes before the path)
    // with letter case ignored, the rest exact, as servers tell /News from /news.
    static bool SameAddress(std::string_view a, std::string_view b);
    // FindLast for this list: SameAddress for web sites, letter case ignored for words.
    int FindEntry(const StringList& list, std::string_view text) const;

private:
    Kind m_kind;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Finds the character set that a page is in, as browsers do: a byte order mark at the start of
// the body, else the charset parameter of its Content-Type header, else a <meta charset> or
// <meta http-equiv="Content-Type"> near the start of the body, else UTF-8. Only labels of
// EncodingLabels count. Used by the page fetcher before it converts a body to UTF-8.

#include "engine/charset/EncodingLabels.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace PageCharset {

using EncodingLabels::Encoding;

// How much of the body start is searched for a <meta> declaration.
inline constexpr std::size_t kSniffBytes = 4096;

// The charset parameter of a Content-Type value ("text/html; charset=ISO-8859-1" gives
// "ISO-8859-1"); empty when there is none or it is not a plain charset name.
std::string FromContentType(std::string_view contentType);

// The charset of the first <meta> tag that declares a known one in the start of `head`: its
// first kSniffBytes, and before the end of the document head; empty when none does.
std::string FromMeta(std::string_view head);

// True once `head` holds a closed <meta> that declares a known charset, or the end of the
// document head (or the start of its body): later bytes cannot change what FromMeta finds.
bool HeadIsComplete(std::string_view head);

// True once `start` is long enough to tell whether the body begins with a byte order mark.
bool BomIsDecided(std::string_view start);

struct Decision {
    const Encoding* encoding;
    std::size_t bomBytes; // the byte order mark to leave out of the text
};

// What the body that begins with `start` is read as, given the charset label of its
// Content-Type header (empty when there is none): a byte order mark wins; a header label that
// names no encoding counts as none; a <meta> that names UTF-16 means UTF-8 (the declaration
// itself was read as ASCII), and one that names x-user-defined means windows-1252.
Decision Decide(std::string_view start, std::string_view headerLabel);

} // namespace PageCharset

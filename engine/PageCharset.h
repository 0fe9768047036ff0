// SPDX-License-Identifier: Apache-2.0
#pragma once
// Finds the character set that a page declares: the charset parameter of its Content-Type
// header, else a <meta charset> or <meta http-equiv="Content-Type"> near the start of the body.
// Used by the page fetcher before it converts a body to UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace PageCharset {

// How much of the body start is searched for a <meta> declaration.
inline constexpr std::size_t kSniffBytes = 4096;

// The charset parameter of a Content-Type value ("text/html; charset=ISO-8859-1" gives
// "ISO-8859-1"); empty when there is none or it is not a plain charset name.
std::string FromContentType(std::string_view contentType);

// The charset of the first <meta> tag that declares one in the start of `head`: its first
// kSniffBytes, and before the end of the document head; empty when none does.
std::string FromMeta(std::string_view head);

// True once `head` holds a closed <meta> that declares a usable charset, or the end of the
// document head (or the start of its body): later bytes cannot change what FromMeta finds.
bool HeadIsComplete(std::string_view head);

// True for the labels of UTF-8, which needs no conversion.
bool IsUtf8(std::string_view label);

} // namespace PageCharset

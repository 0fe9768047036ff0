// SPDX-License-Identifier: Apache-2.0
#pragma once
// The reference for the text mode's streamed text: the text lines of a page read by a full
// HTML5 parser (gumbo), which builds the page's tree first and then walks it. The differential
// tests hold the streamed text to it. One call per page, on the caller's thread.

#include <string_view>

class LineStore;

namespace ReferenceHtmlText {

// Appends the text lines of the UTF-8 page `html` to `lines`; false when the parse failed.
bool Extract(std::string_view html, LineStore& lines);

} // namespace ReferenceHtmlText

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The reference for the text mode's streamed text: the text lines of a page read by a full
// HTML5 parser (gumbo), which builds the page's tree first and then walks it. The differential
// tests hold the streamed text to it. One call per page, on the caller's thread.

#include <string_view>

class LineStore;

namespace ReferenceHtmlText {

// What the parser did that puts text elsewhere than where the page has it.
enum Move : unsigned {
    FosterParented = 1 << 0,     // out of a table, before it
    AdoptionAgency = 1 << 1,     // a block moved out of the elements a formatting end tag closed
    ReopenedFormatting = 1 << 2, // a formatting element opened again in the next block
};

// Appends the text lines of the UTF-8 page `html` to `lines`, and tells which moves the parse
// made (Move bits); false when the parse failed.
bool Extract(std::string_view html, LineStore& lines, unsigned* moves = nullptr);

} // namespace ReferenceHtmlText

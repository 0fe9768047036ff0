// SPDX-License-Identifier: Apache-2.0
#pragma once
// The text of an HTML page as a reader sees it, for the text match mode: tags removed,
// character references decoded, the contents of script, style, template, the head and the other
// elements that are never shown, and comments, left out; one line per block (paragraph,
// heading, list item, table row, line break, ...); runs of white space inside a line made one
// space, leading and trailing white space and empty lines dropped. The worker reads a page's
// text while it arrives (HtmlTextStream); these are the whole-page forms of the same rule.

#include <functional>
#include <string_view>

class LineStore;

namespace HtmlText {

enum class Result { Done, Stopped };

// Appends the text lines of the UTF-8 page `html` to `lines`. `stop` is asked between batches
// of lines; once it says so, nothing is added.
Result Extract(std::string_view html, LineStore& lines, const std::function<bool()>& stop = {});

// `lines`, a page's source lines, become its text lines.
void ReplaceWithText(LineStore& lines);

// Adds the lines of `text`, text that a browser shows (its line ends kept), to `lines` as the
// text lines above are made: runs of white space inside a line one space, lines trimmed, empty
// lines dropped.
void AppendTextLines(std::string_view text, LineStore& lines);

// True for a media type (lower case, without parameters) that browsers show as preformatted
// text instead of parsing it as HTML: text/plain and the other text types but HTML, and JSON.
// Such a page's text is its lines.
bool IsPlainTextType(std::string_view mediaType);

} // namespace HtmlText

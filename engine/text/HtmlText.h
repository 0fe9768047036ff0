// SPDX-License-Identifier: Apache-2.0
#pragma once
// The text of an HTML page as a reader sees it, for the text match mode. An HTML5 parser
// (gumbo) reads the page as browsers do; its text then becomes lines: tags removed, character
// references decoded, the contents of script, style, template, the head and the other elements
// that are never shown, and comments, left out; one line per block (paragraph, heading, list
// item, table row, line break, ...); runs of white space inside a line made one space, leading
// and trailing white space and empty lines dropped. One call per page, on the caller's thread.
// The parse is bounded in memory and in time and asks `stop` as it goes, so that neither a huge
// nor a hostile page can hold up the worker or a closing program.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class LineStore;

namespace HtmlText {

struct Limits {
    // What the parser may hold; its tree takes several times the page (up to about thirty
    // times for markup-heavy pages).
    std::size_t maxMemoryBytes = std::size_t{1} << 30;
    // Pages that make the parser's work grow faster than their size (deep nesting) end here.
    std::chrono::milliseconds maxTime{30000};
};

enum class Result { Done, TooLarge, TooSlow, Stopped };

// Appends the text lines of the UTF-8 page `html` to `lines`. On any result but Done nothing
// is added. `stop` is asked while the page is parsed and its text taken.
Result Extract(std::string_view html, LineStore& lines, const Limits& limits = {},
               const std::function<bool()>& stop = {});

// The text mode's step between reading a page and searching it: `lines`, the page's source
// lines, become its text lines. On any result but Done they are left as they were.
Result ReplaceWithText(LineStore& lines, const Limits& limits = {},
                       const std::function<bool()>& stop = {});

// Adds the lines of `text`, text that a browser shows (its line ends kept), to `lines` as the
// text lines above are made: runs of white space inside a line one space, lines trimmed, empty
// lines dropped.
void AppendTextLines(std::string_view text, LineStore& lines);

// True for a media type (lower case, without parameters) that browsers show as preformatted
// text instead of parsing it as HTML: text/plain and the other text types but HTML, and JSON.
// Such a page's text is its lines.
bool IsPlainTextType(std::string_view mediaType);

// Why extraction ended early, for an error entry ("" for Done).
std::string Describe(Result result, const Limits& limits = {});

} // namespace HtmlText

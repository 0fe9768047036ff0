// SPDX-License-Identifier: Apache-2.0
#pragma once
// What tarvolk-cli writes is text from outside (page lines, addresses, server replies) and
// reaches a terminal or a log. Control characters in it could move the cursor, retitle the
// window or clear the screen, so they are shown escaped instead: C0 controls other than TAB
// and DEL as \xHH, C1 controls as \u00HH (UTF-8) or \xHH (a lone byte 0x80 to 0x9F, which some
// terminals take as C1). Everything else, invalid UTF-8 included, stays as it is.

#include <string>
#include <string_view>

namespace TerminalText {

std::string Escape(std::string_view text);
// Escape for each line of a text of several, its line ends (LF) kept.
std::string EscapeLines(std::string_view text);

} // namespace TerminalText

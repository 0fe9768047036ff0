// SPDX-License-Identifier: Apache-2.0
// Fuzzes the text mode's reading of a page: the HTML5 parser on any bytes, the walk of its tree
// and the bounds that abandon a parse. Whatever the page, the text lines must be what the text
// mode promises: never empty, no white space at either end or twice in a row, valid UTF-8.
#include "core/Utf8.h"
#include "engine/text/HtmlText.h"
#include "engine/text/LineStore.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    HtmlText::Limits limits;
    limits.maxMemoryBytes = std::size_t{64} << 20;
    limits.maxTime = std::chrono::seconds(5);
    LineStore lines;
    if (HtmlText::Extract(html, lines, limits) != HtmlText::Result::Done)
        return 0;
    for (std::size_t i = 0; i < lines.LineCount(); ++i) {
        const std::string_view line = lines.Line(i);
        const bool bad = line.empty() || line.front() == ' ' || line.back() == ' ' ||
                         line.find("  ") != std::string_view::npos || !utf8::IsValid(line);
        if (bad)
            std::abort();
    }
    return 0;
}

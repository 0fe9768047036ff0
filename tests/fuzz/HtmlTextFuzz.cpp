// SPDX-License-Identifier: Apache-2.0
// Fuzzes the text mode's reading of a page: the tokenizer and the text builder on any bytes.
// Whatever the page, the text lines must be what the text mode promises: never empty, no white
// space at either end or twice in a row, valid UTF-8.
#include "core/Utf8.h"
#include "engine/text/HtmlText.h"
#include "engine/text/LineStore.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    LineStore lines;
    FUZZ_CHECK(HtmlText::Extract(html, lines) == HtmlText::Result::Done);
    for (std::size_t i = 0; i < lines.LineCount(); ++i) {
        const std::string_view line = lines.Line(i);
        FUZZ_CHECK(!line.empty() && line.front() != ' ' && line.back() != ' ');
        FUZZ_CHECK(line.find("  ") == std::string_view::npos && utf8::IsValid(line));
    }
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
// Fuzzes the streamed text on pages cut into blocks anywhere, as a network cuts them: the first
// bytes choose the block sizes, the rest is the page. The text must not depend on where the
// blocks end (a character reference, a tag, a comment's end or a character cut in two), and
// every batch handed on must be whole lines.
#include "engine/text/HtmlTextStream.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string TextOf(std::string_view html, FuzzInput* cuts, std::size_t batchBytes) {
    std::string text;
    HtmlTextStream stream(
        [&](std::string_view lines) {
            FUZZ_CHECK(!lines.empty() && lines.back() == '\n');
            text.append(lines);
            return true;
        },
        batchBytes);
    while (!html.empty()) {
        std::size_t block = html.size();
        if (cuts)
            block = std::min<std::size_t>(html.size(), cuts->Byte() % 17 + 1);
        FUZZ_CHECK(stream.Feed(html.substr(0, block)));
        html.remove_prefix(block);
    }
    FUZZ_CHECK(stream.Finish());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t cutCount = input.Byte() % 32;
    std::string cutBytes;
    for (std::size_t i = 0; i < cutCount; ++i)
        cutBytes.push_back(static_cast<char>(input.Byte()));
    const std::string_view html = input.Rest();
    const std::string whole = TextOf(html, nullptr, HtmlTextStream::kBatchBytes);
    // The cut sizes repeat; a batch of one byte hands on every line as it ends.
    std::string repeated;
    while (repeated.size() < html.size() + 1)
        repeated += cutBytes.empty() ? std::string(1, '\0') : cutBytes;
    FuzzInput cuts(reinterpret_cast<const std::uint8_t*>(repeated.data()), repeated.size());
    FUZZ_CHECK(TextOf(html, &cuts, 1) == whole);
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
// Fuzzes the page fetcher's body-to-lines step (charset sniffing, conversion to UTF-8, cutting
// at LF, removing CR, the page cap) without a connection. The same body is handed over whole
// and in pieces of the input's choosing: how the network cuts a body must never change the
// lines. A body taken as it is must give exactly its own lines (a UTF-8 byte order mark
// aside).
#include "engine/fetch/PageFetcher.h"
#include "engine/text/LineStore.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kContentTypes[] = {
    "",
    "text/html",
    "text/html; charset=ISO-8859-1",
    "text/html; charset=utf-8",
    "text/plain; charset=UTF-16LE",
    "text/html; charset=windows-1251",
    "text/html; charset=Shift_JIS",
    "text/html; charset=ISO-2022-JP",
    "text/html; charset=no-such-charset",
    "text/html; charset=\"GB18030\"",
};

struct Outcome {
    std::vector<std::string> lines;
    CPageFetcher::ReadResult end = CPageFetcher::ReadResult::End;
    std::string charset;
};

Outcome ReadAll(std::vector<std::string> chunks, const std::string& contentType,
                const CPageFetcher::Limits& limits) {
    Outcome out;
    auto fetcher = CPageFetcher::ForChunks(std::move(chunks), contentType, limits);
    FUZZ_CHECK(fetcher->HasFailed() == 0);
    LineStore lines;
    out.end = fetcher->ReadAllLines(lines);
    for (std::size_t i = 0; i < lines.LineCount(); ++i)
        out.lines.emplace_back(lines.Line(i));
    out.charset = fetcher->GetCharset();
    return out;
}

std::vector<std::string> RawLines(std::string_view body, bool keepLast) {
    std::vector<std::string> lines;
    while (!body.empty()) {
        const std::size_t lf = body.find('\n');
        if (lf == std::string_view::npos && !keepLast)
            break;
        std::string line(body.substr(0, lf));
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        body.remove_prefix(lf + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string contentType = kContentTypes[input.Byte() % std::size(kContentTypes)];
    CPageFetcher::Limits limits;
    if (const std::uint8_t cap = input.Byte(); cap % 4 == 1)
        limits.maxPageBytes = cap; // small enough for the fuzzer to reach
    const std::uint8_t pieceSeed = input.Byte();
    const std::string body(input.Rest());

    std::vector<std::string> pieces;
    for (std::size_t at = 0, n = 0; at < body.size(); ++n) {
        const std::size_t length = 1 + (pieceSeed * (n + 7) + n * n) % 97;
        pieces.push_back(body.substr(at, length));
        at += length;
    }

    // A transfer never hands over an empty piece: an empty body is no piece at all.
    const Outcome whole =
        ReadAll(body.empty() ? std::vector<std::string>{} : std::vector<std::string>{body},
                contentType, limits);
    const Outcome cut = ReadAll(pieces, contentType, limits);
    FUZZ_CHECK(whole.end == cut.end);
    FUZZ_CHECK(whole.charset == cut.charset);
    FUZZ_CHECK(whole.lines == cut.lines);

    // The cap counts the body as it arrives and, once converted, the text it becomes: a body
    // over the cap always fails; a converted one may also fail when its text grows past it.
    const bool capped = body.size() > limits.maxPageBytes;
    if (capped || whole.charset.empty())
        FUZZ_CHECK(whole.end ==
                   (capped ? CPageFetcher::ReadResult::Failed : CPageFetcher::ReadResult::End));
    if (whole.charset.empty()) {
        // Taken as it is: its own lines, without a UTF-8 byte order mark in front.
        std::string_view kept = std::string_view(body).substr(0, limits.maxPageBytes);
        if (kept.starts_with("\xEF\xBB\xBF"))
            kept.remove_prefix(3);
        FUZZ_CHECK(whole.lines == RawLines(kept, !capped));
    }
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The text lines of an HTML page made while the page arrives: each block read goes through the
// tokenizer and the text builder, and the lines they make are handed on in batches of whole
// lines, each ended by its LF, as source lines are. Memory stays about a batch (and the open
// line, at most a window of a long one) whatever the page; the work is linear in the page. Owned by
// one reader, on its thread.

#include "engine/text/HtmlTokenizer.h"
#include "engine/text/TextBuilder.h"
#include "engine/text/TextLines.h"

#include <cstddef>
#include <functional>
#include <string_view>

class HtmlTextStream {
public:
    // Receives the next text lines; false ends the reading (Feed and Finish then say false).
    using LinesSink = std::function<bool(std::string_view lines)>;
    static constexpr std::size_t kBatchBytes = std::size_t{512} << 10;
    // A line longer than this is searched in windows of this size, each overlapping the one
    // before by kOverlapBytes (more than any word), so that memory stays bounded on a page
    // of one paragraph.
    static constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;
    static constexpr std::size_t kOverlapBytes = std::size_t{4} << 10;

    explicit HtmlTextStream(LinesSink sink, std::size_t batchBytes = kBatchBytes);
    HtmlTextStream(const HtmlTextStream&) = delete;
    HtmlTextStream& operator=(const HtmlTextStream&) = delete;

    // The next bytes of the page, UTF-8, cut anywhere. False once the sink said stop.
    bool Feed(std::string_view html);
    // The page is over: the rest of its text is handed on. False when the sink said stop.
    bool Finish();

private:
    bool HandOver(std::size_t atLeast);

    LinesSink m_sink;
    std::size_t m_batchBytes;
    TextLines m_lines;
    TextBuilder m_builder{m_lines};
    HtmlTokenizer m_tokenizer{m_builder};
    bool m_stopped = false;
};

// SPDX-License-Identifier: Apache-2.0
#include "engine/text/HtmlTextStream.h"

#include "core/Utf8.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {
// The page is read in slices, so that a large block's text never piles up past a batch.
constexpr std::size_t kSliceBytes = std::size_t{64} << 10;
} // namespace

HtmlTextStream::HtmlTextStream(LinesSink sink, std::size_t batchBytes)
    : m_sink(std::move(sink)), m_batchBytes(std::max<std::size_t>(batchBytes, 1)) {}

bool HtmlTextStream::HandOver(std::size_t atLeast) {
    const std::string_view lines = m_lines.Lines();
    if (lines.empty() || lines.size() < atLeast)
        return true;
    // A page may hold bytes that are no UTF-8; its text is always valid, as a browser shows it.
    const bool more =
        utf8::IsValid(lines) ? m_sink(lines) : m_sink(utf8::MakeValid(std::string(lines)));
    if (!more)
        m_stopped = true;
    m_lines.RemoveLines();
    return !m_stopped;
}

bool HtmlTextStream::Feed(std::string_view html) {
    while (!m_stopped && !html.empty()) {
        const std::size_t slice = std::min(html.size(), kSliceBytes);
        m_tokenizer.Feed(html.substr(0, slice));
        html.remove_prefix(slice);
        while (m_lines.CutLongLine(kLongLineBytes, kOverlapBytes)) {
        }
        HandOver(m_batchBytes);
    }
    return !m_stopped;
}

bool HtmlTextStream::Finish() {
    if (m_stopped)
        return false;
    m_tokenizer.Finish();
    while (m_lines.CutLongLine(kLongLineBytes, kOverlapBytes)) {
    }
    m_lines.Finish();
    return HandOver(1);
}

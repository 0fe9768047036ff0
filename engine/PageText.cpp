// SPDX-License-Identifier: Apache-2.0
#include "PageText.h"

#include "PageSearch.h"
#include "SearchStart.h"
#include "WexDoc.h"

// Guards access to a page's lines and its reported table, and feeds the lines to a PageSearch in
// batches. FindMatches gathers views into the line store, hands each batch over and stops early
// when the search returns false.
static_assert(CPageText::kMaxSites == SearchStart::kMaxSites &&
                  CPageText::kMaxWords == SearchStart::kMaxWords,
              "a run must never hold more sites or words than the reported table");

std::string_view CPageText::LineView(int index) const {
    if (index < 0 || index >= GetLineCount())
        return {};
    return m_lines.Line(static_cast<std::size_t>(index));
}

bool CPageText::IsReported(int site, int word) const {
    if (site < 0 || site >= kMaxSites || word < 0 || word >= kMaxWords)
        return false;
    return m_bReported[static_cast<std::size_t>(site * kMaxWords + word)] == 1;
}

int* CPageText::ReportedEntry(int site, int word) {
    if (site < 0 || site >= kMaxSites || word < 0 || word >= kMaxWords)
        return nullptr;
    // One row per site: word 0 of site 1 lies at kMaxWords, right after the last word of site 0.
    return &m_bReported[static_cast<std::size_t>(site * kMaxWords + word)];
}

namespace {

// How many lines one scan looks at before their hits are handled; bounds the list of hits.
constexpr std::size_t kLinesPerScan = 1024;

} // namespace

int CPageText::FindMatches(const std::string& address, CWexDoc& doc, const BeepRequest& beep,
                           const StopRequest& stop) {
    PageSearch search(*this, address, doc, beep, stop);
    std::vector<std::string_view> lines;
    lines.reserve(kLinesPerScan);
    LineStore::Reader reader(m_lines);
    for (bool more = true; more;) {
        lines.clear();
        std::string_view line;
        // The size test comes first, so a full batch does not read a line and lose it. With 2048
        // lines the third round finds the end and searches an empty batch.
        while (lines.size() < kLinesPerScan && (more = reader.Next(line)))
            lines.push_back(line);
        if (!search.Search(lines))
            break;
    }
    return search.Result();
}

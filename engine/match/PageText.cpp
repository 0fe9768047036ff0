// SPDX-License-Identifier: Apache-2.0
#include "engine/match/PageText.h"

#include "engine/match/PageSearch.h"
#include "engine/match/WordScanner.h"
#if TARVOLK_HAVE_VECTORSCAN
#include "engine/match/LiteralScanner.h"
#endif
#include "core/WexDoc.h"

#include <algorithm>

CPageText::~CPageText() = default;

// Vectorscan is fastest with a few words; with many, on pages whose text repeats the words'
// letters, the keyed automaton overtakes it (bench/README.md). A list that cannot be keyed
// (a word of broken UTF-8, say) takes the lowered automaton, which is exact for any list.
CandidateScanner& CPageText::ScannerFor(const std::vector<std::string>& lowerWords) {
    if (m_scanner && m_scannerWords == lowerWords && m_scannerBuiltFor == m_scannerChoice)
        return *m_scanner;
    m_scanner.reset();
    m_scannerInUse = ScannerChoice::Lowered;
    const ScannerChoice choice = m_scannerChoice;
#if TARVOLK_HAVE_VECTORSCAN
    if (choice == ScannerChoice::Literal ||
        (choice == ScannerChoice::Fastest && lowerWords.size() <= LiteralScanner::kMaxWords)) {
        m_scanner = LiteralScanner::Make(lowerWords);
        if (m_scanner)
            m_scannerInUse = ScannerChoice::Literal;
    }
#endif
    if (!m_scanner && choice != ScannerChoice::Lowered) {
        m_scanner = WordScanner::Keyed(lowerWords);
        if (m_scanner)
            m_scannerInUse = ScannerChoice::Keyed;
    }
    if (!m_scanner)
        m_scanner = std::make_unique<WordScanner>(lowerWords);
    m_scannerWords = lowerWords;
    m_scannerBuiltFor = choice;
    return *m_scanner;
}

std::string_view CPageText::LineView(int index) const {
    if (index < 0 || index >= GetLineCount())
        return {};
    return m_lines.Line(static_cast<std::size_t>(index));
}

namespace {

// How much text one scan takes at a time (to the end of the line that crosses it); bounds the
// scanners' lists of what they found.
constexpr std::size_t kBytesPerScan = std::size_t{1} << 20;

} // namespace

int CPageText::FindMatches(CWexDoc& doc, HitSink& sink, const BeepRequest& beep,
                           const StopRequest& stop, const WordRules* rules) {
    PageSearch search(*this, doc, sink, beep, stop, PageSearch::Beeps::EveryHit, rules);
    std::string_view text = m_lines.EndedText();
    while (!text.empty()) {
        std::size_t size = std::min(text.size(), kBytesPerScan);
        const std::size_t lf = text.find('\n', size - 1);
        size = lf == std::string_view::npos ? text.size() : lf + 1;
        if (!search.Search(text.substr(0, size)))
            break;
        text.remove_prefix(size);
    }
    return search.Result();
}

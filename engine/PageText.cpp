// SPDX-License-Identifier: Apache-2.0
#include "PageText.h"

#include "CaseFold.h"
#include "SearchStart.h"
#include "WexDoc.h"
#include "WordScanner.h"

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
    return &m_bReported[static_cast<std::size_t>(site * kMaxWords + word)];
}

namespace {

// How many lines one scan looks at before their hits are handled; bounds the list of hits.
constexpr std::size_t kLinesPerScan = 1024;
// A line this long takes long enough to search word by word that a close must not wait.
constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;

} // namespace

// Each line is tried with every word in list order on one working copy, the line in lower
// case, in which a record puts the found text in capitals; a later word then no longer sees
// that text. Trying every word on every line would cost the page times the words, so a scan
// first tells which words occur in each line's lower-case form. Until a record changes the
// working copy, that copy is the lower-case line, so the words the scan found are exactly the
// hits; once a record has changed it, every later word of that line is looked for in the copy
// itself. Records change a copy at most once per word and site in a run, so that costs next
// to nothing, and it holds whatever capitals do to the bytes around them.
int CPageText::FindMatches(const std::string& address, CWexDoc& doc, const BeepRequest& beep,
                           const StopRequest& stop) {
    int result = 0;
    const int site = doc.GetSiteIndex();
    const int wordCount = doc.GetWordCount();
    if (wordCount == 0)
        return result;
    std::vector<std::string> lowerWords;
    lowerWords.reserve(static_cast<std::size_t>(wordCount));
    for (int w = 0; w < wordCount; ++w)
        lowerWords.push_back(CaseFold::Lower(doc.GetWord(w)));
    WordScanner scanner(lowerWords);

    std::string work;
    // The word steps for one line, given the words that the scan found in it.
    const auto searchLine = [&](std::string_view line, const WordScanner::Found* found,
                                const WordScanner::Found* foundEnd) {
        bool haveWork = false; // work holds the lower-case line
        bool changed = false;  // a record has changed work
        const bool longLine = line.size() >= kLongLineBytes;
        const auto makeWork = [&] {
            if (!haveWork) {
                work.clear();
                CaseFold::AppendLower(line, work);
                haveWork = true;
            }
        };
        int w = -1;
        for (;;) {
            if (longLine && stop && stop())
                return false;
            std::size_t at = std::string::npos;
            if (!changed) {
                if (found == foundEnd)
                    break;
                w = (found++)->word;
                if (!scanner.IsExact(w)) {
                    makeWork();
                    at = work.find(lowerWords[static_cast<std::size_t>(w)]);
                    if (at == std::string::npos)
                        continue;
                }
            } else {
                if (++w >= wordCount)
                    break;
                at = work.find(lowerWords[static_cast<std::size_t>(w)]);
                if (at == std::string::npos)
                    continue;
            }
            result = 1;
            if (doc.GetAudibleAlert() == 1 && beep)
                beep();
            int* entry = ReportedEntry(site, w);
            if (!entry || *entry == 1)
                continue;
            makeWork();
            const std::string& lowerWord = lowerWords[static_cast<std::size_t>(w)];
            if (at == std::string::npos)
                at = work.find(lowerWord);
            const std::string word = doc.GetWord(w);
            const std::string upper = CaseFold::Upper(word);
            if (work.compare(at, lowerWord.size(), upper) != 0) {
                work.replace(at, lowerWord.size(), upper);
                changed = true;
            }
            doc.AddMatch(word + kFoundAt + address + kInText + work);
            *entry = 1;
        }
        return true;
    };

    std::vector<std::string_view> lines;
    lines.reserve(kLinesPerScan);
    std::vector<WordScanner::Found> found;
    LineStore::Reader reader(m_lines);
    for (bool more = true; more;) {
        if (stop && stop())
            return result;
        lines.clear();
        std::string_view line;
        while (lines.size() < kLinesPerScan && (more = reader.Next(line)))
            lines.push_back(line);
        scanner.Scan(lines, found);
        // Lines in page order; a line without a word costs nothing more here.
        for (std::size_t first = 0; first < found.size();) {
            std::size_t last = first;
            while (last < found.size() && found[last].line == found[first].line)
                ++last;
            if (!searchLine(lines[found[first].line], found.data() + first, found.data() + last))
                return result;
            first = last;
        }
    }
    return result;
}

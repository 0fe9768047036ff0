#include "PageText.h"

#include "CaseFold.h"
#include "SearchStart.h"
#include "WexDoc.h"

static_assert(CPageText::kMaxSites == SearchStart::kMaxSites &&
                  CPageText::kMaxWords == SearchStart::kMaxWords,
              "a run must never hold more sites or words than the reported table");

void CPageText::AddLine(std::string_view line) {
    m_text.append(line);
    m_lineEnds.push_back(m_text.size());
}

std::string_view CPageText::LineView(int index) const {
    if (index < 0 || index >= GetLineCount())
        return {};
    const std::size_t i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : m_lineEnds[i - 1];
    return std::string_view(m_text).substr(begin, m_lineEnds[i] - begin);
}

void CPageText::RemoveAllLines() {
    std::string().swap(m_text);
    std::vector<std::size_t>().swap(m_lineEnds);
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

int CPageText::FindMatches(const std::string& address, CWexDoc& doc, const BeepRequest& beep,
                           const StopRequest& stop) {
    // A line this long takes long enough to search word by word that a close must not wait.
    constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;
    int result = 0;
    const int site = doc.GetSiteIndex();
    const int wordCount = doc.GetWordCount();
    // Every line is tried with the same lower-case words; fold them once per page.
    std::vector<std::string> lowerWords;
    lowerWords.reserve(static_cast<std::size_t>(wordCount));
    for (int w = 0; w < wordCount; ++w)
        lowerWords.push_back(CaseFold::Lower(doc.GetWord(w)));

    const int lineCount = GetLineCount();
    for (int line = 0; line < lineCount; ++line) {
        if (stop && stop())
            return result;
        // One working copy per line: a word put in capitals by a record is no longer found by
        // the lower-case form of a later word.
        std::string work = CaseFold::Lower(LineView(line));
        const bool longLine = work.size() >= kLongLineBytes;
        for (int w = 0; w < wordCount; ++w) {
            if (longLine && stop && stop())
                return result;
            const std::string& lowerWord = lowerWords[static_cast<std::size_t>(w)];
            const std::size_t at = work.find(lowerWord);
            if (at == std::string::npos)
                continue;
            result = 1;
            if (doc.GetAudibleAlert() == 1 && beep)
                beep();
            int* entry = ReportedEntry(site, w);
            if (!entry || *entry == 1)
                continue;
            const std::string word = doc.GetWord(w);
            work.replace(at, lowerWord.size(), CaseFold::Upper(word));
            doc.AddMatch(word + kFoundAt + address + kInText + work);
            *entry = 1;
        }
    }
    return result;
}

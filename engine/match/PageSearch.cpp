// SPDX-License-Identifier: Apache-2.0
#include "engine/match/PageSearch.h"

#include "core/WexDoc.h"
#include "engine/match/CaseFold.h"
#include "engine/match/HitSink.h"

#include <cstring>

namespace {

// A line this long takes long enough to search word by word that a close must not wait.
constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;

std::vector<std::string> WordsOf(const CWexDoc& doc) {
    std::vector<std::string> words;
    const int count = doc.GetWordCount();
    words.reserve(static_cast<std::size_t>(count));
    for (int w = 0; w < count; ++w)
        words.push_back(doc.GetWord(w));
    return words;
}

std::vector<std::string> LowerWords(const std::vector<std::string>& words) {
    std::vector<std::string> lower;
    lower.reserve(words.size());
    for (const std::string& word : words)
        lower.push_back(CaseFold::Lower(word));
    return lower;
}

} // namespace

PageSearch::PageSearch(CPageText& page, CWexDoc& doc, HitSink& sink,
                       const CPageText::BeepRequest& beep, const CPageText::StopRequest& stop,
                       Beeps beeps)
    : m_sink(sink), m_beep(beep), m_stop(stop), m_site(doc.GetSiteIndex()),
      m_audible(doc.GetAudibleAlert() == 1), m_beepOnce(beeps == Beeps::Once),
      m_words(WordsOf(doc)), m_lowerWords(LowerWords(m_words)),
      m_scanner(page.ScannerFor(m_lowerWords)) {}

bool PageSearch::Search(std::string_view text) {
    if (m_words.empty())
        return true;
    if (Stopped())
        return false;
    m_scanner.Scan(text, m_found);
    // Lines in page order; a line without a word costs nothing more here.
    for (std::size_t first = 0; first < m_found.size();) {
        const std::size_t start = m_found[first].line;
        std::size_t last = first;
        while (last < m_found.size() && m_found[last].line == start)
            ++last;
        const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        if (!SearchLine(text.substr(start, end - start), m_found.data() + first,
                        m_found.data() + last))
            return false;
        first = last;
    }
    return true;
}

// Each line is tried with every word in list order on one working copy, the line in lower
// case, in which a record puts the found text in capitals; a later word then no longer sees
// that text. Until a record changes the working copy, that copy is the lower-case line, so the
// words the scan found are exactly the candidates; once a record has changed it, every later
// word of that line is looked for in the copy itself. Records change a copy rarely (the sink
// decides how often; at most once per word and site in a run by default), so that costs next
// to nothing, and it holds whatever capitals do to the bytes around them.
bool PageSearch::SearchLine(std::string_view line, const CandidateScanner::Found* found,
                            const CandidateScanner::Found* foundEnd) {
    m_haveLower = false;
    m_changed = false;
    const bool longLine = line.size() >= kLongLineBytes;
    const int wordCount = static_cast<int>(m_words.size());
    int w = -1;
    for (;;) {
        if (longLine && Stopped())
            return false;
        std::size_t at = std::string::npos;
        if (!m_changed) {
            if (found == foundEnd)
                return true;
            w = (found++)->word;
            if (HitChangesNothing(w))
                continue;
            if (!m_scanner.IsExact(w) && (at = FindInWork(line, w)) == std::string::npos)
                continue;
        } else {
            if (++w >= wordCount)
                return true;
            if (HitChangesNothing(w) || (at = FindInWork(line, w)) == std::string::npos)
                continue;
        }
        OnHit(line, w, at);
    }
}

const std::string& PageSearch::Lower(std::string_view line) {
    if (!m_haveLower) {
        m_lower.clear();
        CaseFold::AppendLower(line, m_lower);
        m_haveLower = true;
    }
    return m_lower;
}

std::size_t PageSearch::FindInWork(std::string_view line, int word) {
    Lower(line);
    return Work().find(m_lowerWords[static_cast<std::size_t>(word)]);
}

bool PageSearch::HitChangesNothing(int word) const {
    if (m_result == 0 || (m_audible && m_beep && !(m_beepOnce && m_beeped)))
        return false;
    return !m_sink.Wants(m_site, word);
}

void PageSearch::OnHit(std::string_view line, int word, std::size_t at) {
    m_result = 1;
    if (m_audible && m_beep && !(m_beepOnce && m_beeped)) {
        m_beeped = true;
        m_beep();
    }
    if (!m_sink.Wants(m_site, word))
        return;
    Hit hit;
    hit.site = m_site;
    hit.word = word;
    hit.line = line;
    hit.lowerLine = Lower(line);
    hit.at = at;
    if (!m_sink.Take(hit))
        return;
    if (at == std::string::npos)
        at = FindInWork(line, word);
    const std::string& original = m_words[static_cast<std::size_t>(word)];
    const std::size_t lowerLength = m_lowerWords[static_cast<std::size_t>(word)].size();
    const std::string upper = CaseFold::Upper(original);
    if (Work().compare(at, lowerLength, upper) != 0) {
        if (!m_changed) {
            m_work = m_lower;
            m_changed = true;
        }
        m_work.replace(at, lowerLength, upper);
    }
    m_sink.Record(hit, Work(), at, upper.size());
}

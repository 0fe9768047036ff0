// SPDX-License-Identifier: Apache-2.0
#include "engine/match/PageSearch.h"

#include "core/WexDoc.h"
#include "engine/match/CaseFold.h"
#include "engine/match/HitSink.h"
#include "engine/match/WordRules.h"

#include <algorithm>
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
                       Beeps beeps, const WordRules* rules)
    : m_sink(sink), m_beep(beep), m_stop(stop), m_site(doc.GetSiteIndex()),
      m_audible(doc.GetAudibleAlert() == 1), m_beepOnce(beeps == Beeps::Once),
      m_words(WordsOf(doc)), m_lowerWords(LowerWords(m_words)), m_rules(rules),
      m_scanner(page.ScannerFor(ScanWords())) {}

// The words the scan looks for: all of them, or, with rules, all but the patterns (which are
// matched line by line) and the words left out; m_scanned maps the scan's places back.
const std::vector<std::string>& PageSearch::ScanWords() {
    m_kinds.assign(m_words.size(), WordRules::Kind::Plain);
    if (!m_rules)
        return m_lowerWords;
    m_scanWords.clear();
    for (std::size_t w = 0; w < m_words.size(); ++w) {
        m_kinds[w] = m_rules->KindOf(static_cast<int>(w));
        if (m_kinds[w] == WordRules::Kind::Regex || m_kinds[w] == WordRules::Kind::Skipped) {
            m_scanPlace.push_back(-1);
            continue;
        }
        m_scanPlace.push_back(static_cast<int>(m_scanWords.size()));
        m_scanned.push_back(static_cast<int>(w));
        m_scanWords.push_back(m_lowerWords[w]);
    }
    return m_scanWords;
}

bool PageSearch::IsExact(int word) const {
    const auto w = static_cast<std::size_t>(word);
    if (m_kinds[w] != WordRules::Kind::Plain && m_kinds[w] != WordRules::Kind::Exclude)
        return false;
    return m_scanner.IsExact(m_rules ? m_scanPlace[w] : word);
}

// With patterns, every line is tried with each of them (on the line as read, case ignored);
// their candidates join the scan's, in word order.
void PageSearch::AddPatternCandidates(std::string_view text) {
    bool added = false;
    for (std::size_t start = 0; start < text.size();) {
        const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        const std::string_view line = text.substr(start, end - start);
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            std::size_t length = 0;
            if (m_kinds[w] == WordRules::Kind::Regex &&
                m_rules->FindRegex(static_cast<int>(w), line, length) != std::string_view::npos) {
                m_found.push_back({start, static_cast<int>(w)});
                added = true;
            }
        }
        start = end + 1;
    }
    if (added)
        std::sort(m_found.begin(), m_found.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.word < b.word;
        });
}

bool PageSearch::Search(std::string_view text) {
    if (m_words.empty())
        return true;
    if (Stopped())
        return false;
    m_found.clear();
    if (!m_rules || !m_scanWords.empty())
        m_scanner.Scan(text, m_found);
    if (m_rules) {
        for (CandidateScanner::Found& found : m_found)
            found.word = m_scanned[static_cast<std::size_t>(found.word)];
        if (m_rules->AnyRegex())
            AddPatternCandidates(text);
    }
    if (!m_found.empty())
        m_sink.BeforeHits();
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
    if (m_rules && m_rules->AnyExclude() && Excluded(line, found, foundEnd))
        return true;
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
            if (!IsSearched(w) || HitChangesNothing(w))
                continue;
            if (!IsExact(w)) {
                if (SeenBefore(line, w))
                    continue;
                if ((at = FindInWork(line, w)) == std::string::npos)
                    continue;
            }
        } else {
            if (++w >= wordCount)
                return true;
            if (!IsSearched(w) || HitChangesNothing(w) ||
                (at = FindInWork(line, w)) == std::string::npos)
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
    const std::string& lower = m_lowerWords[static_cast<std::size_t>(word)];
    m_foundLength = lower.size();
    switch (m_kinds[static_cast<std::size_t>(word)]) {
    case WordRules::Kind::Whole:
        return WordRules::FindWhole(Work(), lower);
    case WordRules::Kind::Regex:
        return m_rules->FindRegex(word, Work(), m_foundLength);
    case WordRules::Kind::Skipped:
        return std::string::npos;
    case WordRules::Kind::Plain:
    case WordRules::Kind::Exclude:
        break;
    }
    return Work().find(lower);
}

bool PageSearch::IsSearched(int word) const {
    const WordRules::Kind kind = m_kinds[static_cast<std::size_t>(word)];
    return kind != WordRules::Kind::Exclude && kind != WordRules::Kind::Skipped;
}

// A line that holds an excluded phrase gives nothing, whatever else it holds.
bool PageSearch::Excluded(std::string_view line, const CandidateScanner::Found* found,
                          const CandidateScanner::Found* foundEnd) {
    for (; found != foundEnd; ++found) {
        const int w = found->word;
        if (m_kinds[static_cast<std::size_t>(w)] == WordRules::Kind::Exclude &&
            (IsExact(w) || FindInWork(line, w) != std::string::npos))
            return true;
    }
    return false;
}

bool PageSearch::HitChangesNothing(int word) const {
    if (m_result == 0 || (m_audible && m_beep && !(m_beepOnce && m_beeped)))
        return false;
    return !m_sink.Wants(m_site, word);
}

void PageSearch::Found() {
    m_result = 1;
    if (m_audible && m_beep && !(m_beepOnce && m_beeped)) {
        m_beeped = true;
        m_beep();
    }
}

Hit PageSearch::HitOf(std::string_view line, int word, std::size_t at) {
    Hit hit;
    hit.site = m_site;
    hit.word = word;
    hit.line = line;
    hit.lowering = &m_lowering;
    hit.at = at;
    hit.changedCopy = m_changed;
    return hit;
}

// A line the sink has seen hold the word, read again as it was, holds it again: it need not be
// lowered and searched to know that.
bool PageSearch::SeenBefore(std::string_view line, int word) {
    if (!m_sink.Wants(m_site, word) || !m_sink.Seen(HitOf(line, word, std::string::npos)))
        return false;
    Found();
    return true;
}

void PageSearch::OnHit(std::string_view line, int word, std::size_t at) {
    Found();
    if (!m_sink.Wants(m_site, word))
        return;
    const Hit hit = HitOf(line, word, at);
    if (!m_sink.Take(hit))
        return;
    if (at == std::string::npos)
        at = FindInWork(line, word);
    else if (m_kinds[static_cast<std::size_t>(word)] != WordRules::Kind::Regex)
        m_foundLength = m_lowerWords[static_cast<std::size_t>(word)].size();
    // A pattern's capitals are those of the text it matched; a word's, its own.
    const std::size_t lowerLength = m_foundLength;
    const std::string upper = m_kinds[static_cast<std::size_t>(word)] == WordRules::Kind::Regex
                                  ? CaseFold::Upper(Work().substr(at, lowerLength))
                                  : CaseFold::Upper(m_words[static_cast<std::size_t>(word)]);
    if (Work().compare(at, lowerLength, upper) != 0) {
        if (!m_changed) {
            m_work = m_lower;
            m_changed = true;
        }
        m_work.replace(at, lowerLength, upper);
    }
    m_sink.Record(hit, Work(), at, upper.size());
}

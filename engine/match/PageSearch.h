// SPDX-License-Identifier: Apache-2.0
#pragma once
// One search of one page for the run's words, fed with the page's lines in page order, a batch
// at a time: the matching rule of CPageText::FindMatches. A scan tells which words may occur in
// each line; the per-line matcher then looks at those lines only, and reports each hit that the
// sink wants to it (HitSink), which makes the records. Made for one page on the worker's
// thread; the page text, the document and the sink must outlive it.

#include "engine/match/CandidateScanner.h"
#include "engine/match/HitSink.h"
#include "engine/match/PageText.h"
#include "engine/match/WordRules.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CWexDoc;

class PageSearch {
public:
    // When the beep is asked for: on every hit, or on the first hit of the search only (the
    // worker's rule: however many lines hit, one search of a page rings once). With one beep,
    // a line whose candidates the sink no longer wants is not even looked at again.
    enum class Beeps { EveryHit, Once };

    // `rules`: how each word is matched by its option (none: every word as a part of any text);
    // it must outlive the search.
    PageSearch(CPageText& page, CWexDoc& doc, HitSink& sink, const CPageText::BeepRequest& beep,
               const CPageText::StopRequest& stop, Beeps beeps = Beeps::EveryHit,
               const WordRules* rules = nullptr);

    // Searches `text`, the page's next lines, each ended by an LF. False once `stop` has said
    // so: the search is over, with what it found so far.
    bool Search(std::string_view text);
    // 1 once any word has been found in any line.
    int Result() const { return m_result; }

private:
    bool Stopped() const { return m_stop && m_stop(); }
    const std::vector<std::string>& ScanWords();
    void AddPatternCandidates(std::string_view text);
    bool IsExact(int word) const;
    // False for an excluding phrase and a pattern left out: no hit of its own.
    bool IsSearched(int word) const;
    bool Excluded(std::string_view line, const CandidateScanner::Found* found,
                  const CandidateScanner::Found* foundEnd);
    // The word steps for one line, given the words that the scan found in it.
    bool SearchLine(std::string_view line, const CandidateScanner::Found* found,
                    const CandidateScanner::Found* foundEnd);
    // The line in lower case (made first if need be).
    const std::string& Lower(std::string_view line);
    // The line's working copy: its lower-case form, in which records put found text in
    // capitals.
    std::string_view Work() const { return m_changed ? m_work : m_lower; }
    // Where the word at `word` is in the working copy, or npos.
    std::size_t FindInWork(std::string_view line, int word);
    // A hit of the word at `word` (at `at` in the working copy, npos when not looked for yet).
    void OnHit(std::string_view line, int word, std::size_t at);
    // A candidate of the word at `word` in a line that the sink has seen hold it: counted as a
    // hit, not confirmed.
    bool SeenBefore(std::string_view line, int word);
    void Found();
    Hit HitOf(std::string_view line, int word, std::size_t at);
    // True when a hit of the word could change nothing: something was found already, no beep
    // is to be asked for, and the sink does not want the word's hits.
    bool HitChangesNothing(int word) const;

    HitSink& m_sink;
    const CPageText::BeepRequest m_beep;
    const CPageText::StopRequest m_stop;
    const int m_site;
    const bool m_audible;
    const bool m_beepOnce;
    bool m_beeped = false;
    std::vector<std::string> m_words;
    std::vector<std::string> m_lowerWords;
    const WordRules* m_rules;
    std::vector<WordRules::Kind> m_kinds; // by word
    std::vector<std::string> m_scanWords; // with rules: what the scan looks for
    std::vector<int> m_scanned;           // the word of each place of the scan
    std::vector<int> m_scanPlace;         // the scan's place of each word, -1 for none
    CandidateScanner& m_scanner;
    int m_result = 0;

    std::vector<CandidateScanner::Found> m_found;
    std::string m_lower;           // the current line in lower case, once m_haveLower
    std::string m_work;            // the working copy, once a record has changed it (m_changed)
    bool m_haveLower = false;      // m_lower holds the current line's lower-case form
    bool m_changed = false;        // a record has changed the working copy
    std::size_t m_foundLength = 0; // of what FindInWork found last

    // Lowers the current line for the sink.
    class Lowering final : public LineLowering {
    public:
        explicit Lowering(PageSearch& search) : m_search(search) {}
        Lowering(const Lowering&) = delete;
        Lowering& operator=(const Lowering&) = delete;
        std::string_view LowerOf(std::string_view line) override { return m_search.Lower(line); }

    private:
        PageSearch& m_search;
    };
    Lowering m_lowering{*this};
};

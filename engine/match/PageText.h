// SPDX-License-Identifier: Apache-2.0
#pragma once
// The lines of the page downloaded last; FindMatches is the program's matching rule, and reports
// each hit to a HitSink, which decides what becomes a record. The monitoring worker owns one for
// a whole run and uses it on its own thread only. Lines are kept compactly in a LineStore, which
// the page fetcher fills directly.

#include "engine/match/CandidateScanner.h"
#include "engine/match/MatchRecord.h"
#include "engine/text/LineStore.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CWexDoc;
class HitSink;
class WordRules;

class CPageText {
public:
    // The fixed parts of a match record, between the word, the address and the line.
    static constexpr const char* kFoundAt = MatchRecord::kFoundAt;
    static constexpr const char* kInText = MatchRecord::kInText;

    // Asked for on every hit while the audible alert is on; the host makes the sound.
    using BeepRequest = std::function<void()>;
    // True once the program is closing: the search ends early, with what it found so far.
    using StopRequest = std::function<bool()>;

    // Which scanner finds the candidate lines: the fastest for the word list, or one named
    // (for comparisons; the records are the same). Literal needs Vectorscan at build time;
    // a named scanner that cannot take the list gives way to the next one down.
    enum class ScannerChoice { Fastest, Literal, Keyed, Lowered };

    CPageText() = default;
    ~CPageText();
    CPageText(const CPageText&) = delete;
    CPageText& operator=(const CPageText&) = delete;

    void AddLine(std::string_view line) { m_lines.AddLine(line); }
    // A copy of the line; an index outside the page gives an empty text. The page's own
    // operation, kept though the program reads lines through LineView (no copy).
    std::string GetLine(int index) const { return std::string(LineView(index)); }
    std::string_view LineView(int index) const;
    int GetLineCount() const { return static_cast<int>(m_lines.LineCount()); }
    // Empties the lines and gives their memory back.
    void RemoveAllLines() { m_lines.Clear(); }
    // The lines themselves, for the page fetcher to add to as the body arrives.
    LineStore& Lines() { return m_lines; }

    // Searches every line for every word of the document with case ignored, asks for a beep on
    // each hit, and reports the hits that `sink` wants to it; the sink makes the records (the
    // run's rule: a word once per site and run). Returns 1 when any word was found in any line,
    // 0 otherwise. `stop` is asked before each batch of lines (and, in a very long line, before
    // each word).
    // `rules`: how each word is matched by its option (none: as a part of any text).
    int FindMatches(CWexDoc& doc, HitSink& sink, const BeepRequest& beep,
                    const StopRequest& stop = {}, const WordRules* rules = nullptr);

    void SetScannerChoice(ScannerChoice choice) { m_scannerChoice = choice; }
    // The scanner that the last search ran on (Literal, Keyed or Lowered).
    ScannerChoice ScannerInUse() const { return m_scannerInUse; }

private:
    friend class PageSearch;
    // The scanner for the run's words in lower case, built again only when they change.
    CandidateScanner& ScannerFor(const std::vector<std::string>& lowerWords);

    LineStore m_lines;
    ScannerChoice m_scannerChoice = ScannerChoice::Fastest;
    std::unique_ptr<CandidateScanner> m_scanner;
    std::vector<std::string> m_scannerWords;
    ScannerChoice m_scannerBuiltFor = ScannerChoice::Fastest;
    ScannerChoice m_scannerInUse = ScannerChoice::Lowered;
};

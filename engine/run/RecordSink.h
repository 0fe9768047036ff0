// SPDX-License-Identifier: Apache-2.0
#pragma once
// The run's side of one page search: the HitSink that decides which hits become match records,
// makes them in the document, and keeps what it added for the worker to hand to its host. The
// rule is the run's AlertRule: once (a word is recorded once per site and run, by the
// ReportedOncePerRun table the run owns), new-lines (each line holding the word that the site's
// last download did not have; the first check of a word gives its first hit only) or appears
// (a word found where it was not before; Finish adds the entry of a word that has gone). The
// last two keep what they learn in the run's AlertState. Made for one page on the worker's
// thread; the table and the state must outlive it.

#include "engine/match/HitSink.h"
#include "engine/run/AddedRecord.h"
#include "engine/run/AlertRule.h"
#include "engine/run/AlertState.h"
#include "engine/run/LineKeySet.h"

#include <cstdint>
#include <string>
#include <vector>

class CWexDoc;
class ReportedOncePerRun;

class RecordSink : public HitSink {
public:
    // The entry of a word that is no longer on a page: "WORD" kNoLongerFound "ADDRESS".
    static constexpr const char* kNoLongerFound = " is no longer found at ";

    // The page of the document's current site, at `address`. Without a state, the rule is
    // once.
    RecordSink(CWexDoc& doc, std::string address, ReportedOncePerRun& reported,
               AlertRule rule = AlertRule::Once, AlertState* state = nullptr);

    bool Wants(int site, int word) const override;
    void BeforeHits() override;
    bool Seen(const Hit& hit) override;
    bool Take(const Hit& hit) override;
    void Record(const Hit& hit, std::string_view work, std::size_t at, std::size_t length) override;

    // The search is over; `complete`: the whole page was read and searched, with no error
    // status, so a word not found is not on it. Brings the state up to date and, under
    // appears, adds the entry of each word that was there before and is gone now.
    void Finish(bool complete);
    // The records made since the last call, oldest first.
    std::vector<AddedRecord> TakeAdded();

private:
    bool InRun(int site, int word) const;
    AlertState::Entry& EntryFor(int word);
    // Whether the state remembers the line for the word (its lines are put in a set first).
    bool Remembered(int word, std::uint64_t key);
    // Under new-lines: the line is the next of the word's lines of last time, as it was read
    // then (its key as read is `raw`); it is then counted as seen.
    bool SeenAsBefore(std::size_t word, std::uint64_t raw);
    void AddLine(std::size_t word, std::uint64_t key, std::uint64_t raw) {
        LeaveOrder(word);
        m_lines[word].push_back(key);
        m_rawLines[word].push_back(raw);
    }
    // The page no longer brings the word's lines of last time in order, as they were read:
    // m_lines and m_rawLines then start with those matched so far.
    void LeaveOrder(std::size_t word);
    void FinishLines(int word, bool complete);
    void FinishPresence(int word, bool complete);

    CWexDoc& m_doc;
    const std::string m_address;
    ReportedOncePerRun& m_reported;
    const AlertRule m_rule;
    AlertState* const m_state;
    const int m_site;
    std::vector<std::string> m_words;
    std::vector<AddedRecord> m_added;

    // Per word of the run, for this page.
    std::vector<AlertState::Entry*> m_entries;
    std::vector<char> m_found;                          // found on this page
    std::vector<std::vector<std::uint64_t>> m_lines;    // its lines, in page order
    std::vector<std::vector<std::uint64_t>> m_rawLines; // the key of each as read
    std::vector<std::size_t> m_next; // where its lines of last time are matched up to
    // The page's lines so far are the first m_next of last time, as read then: m_lines and
    // m_rawLines are empty and stand for those.
    std::vector<char> m_inOrder;
    std::vector<std::size_t> m_newCount; // its new lines announced on this page
    LineKeySet m_newKeys;                // the lines not remembered, of every word
    LineKeySet m_rememberedKeys;         // the state's lines of the words in it
    std::vector<char> m_haveRemembered;
};

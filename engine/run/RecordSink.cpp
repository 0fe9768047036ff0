// SPDX-License-Identifier: Apache-2.0
#include "engine/run/RecordSink.h"

#include "core/WexDoc.h"
#include "engine/match/MatchRecord.h"
#include "engine/run/ReportedOncePerRun.h"

#include <algorithm>
#include <utility>

RecordSink::RecordSink(CWexDoc& doc, std::string address, ReportedOncePerRun& reported,
                       AlertRule rule, AlertState* state)
    : m_doc(doc), m_address(std::move(address)), m_reported(reported),
      m_rule(state ? rule : AlertRule::Once), m_state(state), m_site(doc.GetSiteIndex()) {
    if (m_rule == AlertRule::Once)
        return;
    const std::size_t count = static_cast<std::size_t>(doc.GetWordCount());
    m_words.reserve(count);
    for (int w = 0; w < doc.GetWordCount(); ++w)
        m_words.push_back(doc.GetWord(w));
    m_entries.assign(count, nullptr);
    m_found.assign(count, 0);
    if (m_rule == AlertRule::NewLines) {
        m_lines.resize(count);
        m_next.assign(count, 0);
        m_newCount.assign(count, 0);
        m_haveRemembered.assign(count, 0);
    }
}

bool RecordSink::InRun(int site, int word) const {
    return site == m_site && site >= 0 && site < ReportedOncePerRun::kMaxSites && word >= 0 &&
           word < ReportedOncePerRun::kMaxWords && static_cast<std::size_t>(word) < m_words.size();
}

AlertState::Entry& RecordSink::EntryFor(int word) {
    AlertState::Entry*& entry = m_entries[static_cast<std::size_t>(word)];
    if (!entry)
        entry = &m_state->At(m_address, m_words[static_cast<std::size_t>(word)]);
    return *entry;
}

bool RecordSink::Remembered(int word, std::uint64_t key) {
    const auto w = static_cast<std::size_t>(word);
    if (!m_haveRemembered[w]) {
        for (const std::uint64_t line : EntryFor(word).lines)
            m_rememberedKeys.Insert(word, line);
        m_haveRemembered[w] = 1;
    }
    return m_rememberedKeys.Contains(word, key);
}

bool RecordSink::Wants(int site, int word) const {
    switch (m_rule) {
    case AlertRule::Once:
        break;
    case AlertRule::NewLines:
        return InRun(site, word);
    case AlertRule::Appears:
        return InRun(site, word) && !m_found[static_cast<std::size_t>(word)];
    }
    return m_reported.CanRecord(site, word);
}

bool RecordSink::Take(const Hit& hit) {
    if (m_rule == AlertRule::Once)
        return m_reported.CanRecord(hit.site, hit.word);
    if (!InRun(hit.site, hit.word))
        return false;
    const auto w = static_cast<std::size_t>(hit.word);
    const bool firstOnPage = !m_found[w];
    m_found[w] = 1;
    if (m_rule == AlertRule::Appears)
        return !EntryFor(hit.word).present;
    const std::uint64_t key = AlertState::LineKey(hit.lowerLine);
    const AlertState::Entry& entry = EntryFor(hit.word);
    if (entry.linesKnown) {
        // A page as it was last time brings its lines in the same order: no look-up then.
        if (m_next[w] < entry.lines.size() && entry.lines[m_next[w]] == key) {
            ++m_next[w];
            m_lines[w].push_back(key);
            return false;
        }
        if (Remembered(hit.word, key)) {
            m_lines[w].push_back(key);
            return false;
        }
    }
    if (!m_newKeys.Insert(hit.word, key))
        return false; // the same new line again on this page
    m_lines[w].push_back(key);
    // The first check of a word gives its first hit only: switching the rule on never floods.
    if (!entry.linesKnown)
        return firstOnPage;
    // More new lines than can be remembered are not announced, or they would be every time.
    return m_newCount[w]++ < AlertState::kMaxLines;
}

void RecordSink::Record(const Hit& hit, std::string_view work, std::size_t at, std::size_t length) {
    std::size_t lineAt = 0;
    const int index = m_doc.AddMatch(
        MatchRecord::Make(m_doc.GetWord(hit.word), m_address, work, at, length, &lineAt));
    m_reported.MarkReported(hit.site, hit.word);
    AddedRecord added;
    added.index = index;
    added.word = hit.word;
    added.address = m_address;
    added.line = MatchRecord::ShownLine(m_doc.GetMatch(index), lineAt);
    added.found = std::string(work.substr(std::min(at, work.size()), length));
    m_added.push_back(std::move(added));
}

void RecordSink::Finish(bool complete) {
    if (m_rule == AlertRule::Once)
        return;
    for (int w = 0; w < static_cast<int>(m_words.size()); ++w) {
        if (!InRun(m_site, w))
            break;
        if (m_rule == AlertRule::NewLines)
            FinishLines(w, complete);
        else
            FinishPresence(w, complete);
    }
}

// A complete page's lines replace the remembered ones (those still there keep their age); a
// page read in part only adds what it had. The oldest go first past the cap.
void RecordSink::FinishLines(int word, bool complete) {
    const auto w = static_cast<std::size_t>(word);
    const std::vector<std::uint64_t>& lines = m_lines[w];
    if (!complete && lines.empty())
        return;
    AlertState::Entry& entry = EntryFor(word);
    if (complete && entry.linesKnown && entry.present == !lines.empty() && lines == entry.lines)
        return; // the page as it was
    std::vector<std::uint64_t> page(lines);
    std::sort(page.begin(), page.end());
    std::vector<std::uint64_t> kept;
    kept.reserve(entry.lines.size() + lines.size());
    for (const std::uint64_t key : entry.lines) {
        if (!complete || std::binary_search(page.begin(), page.end(), key))
            kept.push_back(key);
    }
    for (const std::uint64_t key : lines) {
        if (m_newKeys.Contains(word, key)) // each new line is in `lines` once
            kept.push_back(key);
    }
    if (kept.size() > AlertState::kMaxLines)
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(AlertState::kMaxLines));
    const bool present = complete ? !lines.empty() : entry.present || !lines.empty();
    if (entry.linesKnown && entry.present == present && entry.lines == kept)
        return;
    entry.linesKnown = true;
    entry.present = present;
    entry.lines = std::move(kept);
    m_state->MarkChanged(m_address, m_words[w]);
}

void RecordSink::FinishPresence(int word, bool complete) {
    const auto w = static_cast<std::size_t>(word);
    AlertState::Entry& entry = EntryFor(word);
    if (m_found[w]) {
        if (!entry.present) {
            entry.present = true;
            m_state->MarkChanged(m_address, m_words[w]);
        }
        return;
    }
    if (!complete || !entry.present)
        return;
    entry.present = false;
    m_state->MarkChanged(m_address, m_words[w]);
    AddedRecord gone;
    gone.index = m_doc.AddMatch(m_words[w] + kNoLongerFound + m_address);
    gone.word = word;
    gone.address = m_address;
    gone.gone = true;
    m_added.push_back(std::move(gone));
}

std::vector<AddedRecord> RecordSink::TakeAdded() {
    return std::exchange(m_added, {});
}

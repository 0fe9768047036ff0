// SPDX-License-Identifier: Apache-2.0
#include "engine/run/RecordSink.h"

#include "core/WexDoc.h"
#include "engine/match/MatchRecord.h"
#include "engine/run/ReportedOncePerRun.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

__extension__ using Product = unsigned __int128;

std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t Load(const char* bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The key of a line as read, for this process only (it is never saved): 16 bytes a multiply,
// in two chains, several times faster than lowering the line and taking its LineKey. Never 0,
// which stands for a key not known.
std::uint64_t RawLineKey(std::string_view line) {
    constexpr std::uint64_t kOne = 0xA0761D6478BD642Full;
    constexpr std::uint64_t kTwo = 0xE7037ED1A0B428DBull;
    constexpr std::uint64_t kThree = 0x8EBC6AF09C88C6E3ull;
    const char* bytes = line.data();
    const std::size_t size = line.size();
    std::uint64_t seed = size ^ kThree;
    std::uint64_t other = kTwo;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (size >= 16) {
        std::size_t left = size;
        for (; left > 32; left -= 32, bytes += 32) {
            seed = Mix(Load(bytes) ^ kOne, Load(bytes + 8) ^ seed);
            other = Mix(Load(bytes + 16) ^ kThree, Load(bytes + 24) ^ other);
        }
        if (left > 16) {
            seed = Mix(Load(bytes) ^ kOne, Load(bytes + 8) ^ seed);
            bytes += 16;
            left -= 16;
        }
        // The last 16 bytes, some of them hashed already when the line is not a multiple.
        a = Load(bytes + left - 16);
        b = Load(bytes + left - 8);
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t byte = static_cast<unsigned char>(bytes[i]);
            if (i < 8)
                a |= byte << (8 * i);
            else
                b |= byte << (8 * (i - 8));
        }
    }
    seed = Mix(a ^ kOne, b ^ seed);
    const std::uint64_t key = Mix(seed ^ kTwo, other ^ size);
    return key == 0 ? 1 : key;
}

} // namespace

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
        m_rawLines.resize(count);
        m_next.assign(count, 0);
        m_inOrder.assign(count, 1);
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
    if (!entry) {
        entry = &m_state->At(m_address, m_words[static_cast<std::size_t>(word)]);
        if (m_rule == AlertRule::NewLines) { // most pages hold about the lines of last time
            m_lines[static_cast<std::size_t>(word)].reserve(entry->lines.size() + 16);
            m_rawLines[static_cast<std::size_t>(word)].reserve(entry->lines.size() + 16);
        }
    }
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

// A page as it was last time brings its lines in the same order and as they were read: no
// lowering, no search of the line and no look-up then.
bool RecordSink::SeenAsBefore(std::size_t word, std::uint64_t raw) {
    const AlertState::Entry& entry = EntryFor(static_cast<int>(word));
    const std::size_t next = m_next[word];
    if (raw == 0 || !entry.linesKnown || next >= entry.lines.size() ||
        next >= entry.rawLines.size() || entry.rawLines[next] != raw)
        return false;
    m_found[word] = 1;
    ++m_next[word];
    if (!m_inOrder[word]) {
        m_lines[word].push_back(entry.lines[next]);
        m_rawLines[word].push_back(raw);
    }
    return true;
}

void RecordSink::LeaveOrder(std::size_t word) {
    if (!m_inOrder[word])
        return;
    m_inOrder[word] = 0;
    const AlertState::Entry& entry = EntryFor(static_cast<int>(word));
    const auto matched = static_cast<std::ptrdiff_t>(m_next[word]);
    m_lines[word].assign(entry.lines.begin(), entry.lines.begin() + matched);
    m_rawLines[word].assign(entry.rawLines.begin(), entry.rawLines.begin() + matched);
}

// The scan of a batch has pushed the words' lines of last time out of the cache: each is
// fetched again while the first lines are looked at, not when its word's hit comes.
void RecordSink::BeforeHits() {
    if (m_rule != AlertRule::NewLines)
        return;
    for (std::size_t w = 0; w < m_entries.size(); ++w) {
        const AlertState::Entry* entry = m_entries[w];
        if (entry && m_next[w] < entry->rawLines.size())
            __builtin_prefetch(entry->rawLines.data() + m_next[w]);
    }
}

bool RecordSink::Seen(const Hit& hit) {
    if (m_rule != AlertRule::NewLines || !InRun(hit.site, hit.word) || hit.changedCopy)
        return false;
    return SeenAsBefore(static_cast<std::size_t>(hit.word), RawLineKey(hit.line));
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
    // A line found in a copy that an earlier record changed may not be found in the line
    // itself: its key as read is not kept.
    const std::uint64_t raw = hit.changedCopy ? 0 : RawLineKey(hit.line);
    if (SeenAsBefore(w, raw))
        return false;
    const AlertState::Entry& entry = EntryFor(hit.word);
    const std::size_t next = m_next[w];
    const std::uint64_t key = AlertState::LineKey(hit.LowerLine());
    if (entry.linesKnown) {
        if (next < entry.lines.size() && entry.lines[next] == key) {
            AddLine(w, key, raw); // before the count: the lines matched in order so far
            ++m_next[w];
            return false;
        }
        if (Remembered(hit.word, key)) {
            AddLine(w, key, raw);
            return false;
        }
    }
    if (!m_newKeys.Insert(hit.word, key))
        return false; // the same new line again on this page
    AddLine(w, key, raw);
    // The first check of a word gives its first hit only: switching the rule on never floods.
    if (!entry.linesKnown)
        return firstOnPage;
    // More new lines than can be remembered are not announced, or they would be every time.
    return m_newCount[w]++ < AlertState::kMaxLines;
}

void RecordSink::Record(const Hit& hit, std::string_view work, std::size_t at, std::size_t length) {
    std::size_t lineAt = 0;
    std::size_t hitAt = 0;
    const int index = m_doc.AddMatch(
        MatchRecord::Make(m_doc.GetWord(hit.word), m_address, work, at, length, &lineAt, &hitAt));
    m_reported.MarkReported(hit.site, hit.word);
    AddedRecord added;
    added.index = index;
    added.word = hit.word;
    added.address = m_address;
    added.line = MatchRecord::ShownLine(m_doc.GetMatch(index), lineAt);
    added.found = std::string(work.substr(std::min(at, work.size()), length));
    if (hitAt >= lineAt && hitAt - lineAt < added.line.size())
        added.hitOffset = static_cast<int>(hitAt - lineAt);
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
    if (m_inOrder[w] && m_next[w] != 0) {
        const AlertState::Entry& entry = EntryFor(word);
        if (complete && m_next[w] == entry.lines.size() && entry.present)
            return; // the page as it was, read as it was
    }
    if (m_next[w] != 0)
        LeaveOrder(w);
    const std::vector<std::uint64_t>& lines = m_lines[w];
    const std::vector<std::uint64_t>& raws = m_rawLines[w];
    if (!complete && lines.empty())
        return;
    AlertState::Entry& entry = EntryFor(word);
    if (complete && entry.linesKnown && entry.present == !lines.empty() && lines == entry.lines) {
        entry.rawLines = raws; // the page as it was: its lines as read this time
        return;
    }
    // Each line of the page with its key as read, by key.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> page;
    page.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        page.emplace_back(lines[i], raws[i]);
    std::sort(page.begin(), page.end());
    // The first of the page's lines with `key`, or none.
    const auto onPage =
        [&page](std::uint64_t key) -> const std::pair<std::uint64_t, std::uint64_t>* {
        const auto it =
            std::lower_bound(page.begin(), page.end(), std::make_pair(key, std::uint64_t{0}));
        return it != page.end() && it->first == key ? &*it : nullptr;
    };
    const bool rawKnown = entry.rawLines.size() == entry.lines.size();
    std::vector<std::uint64_t> kept;
    std::vector<std::uint64_t> keptRaw;
    kept.reserve(entry.lines.size() + lines.size());
    keptRaw.reserve(entry.lines.size() + lines.size());
    for (std::size_t i = 0; i < entry.lines.size(); ++i) {
        const std::uint64_t key = entry.lines[i];
        const auto* line = onPage(key);
        if (complete && !line)
            continue;
        kept.push_back(key);
        const bool rawOnPage = line && line->second != 0;
        keptRaw.push_back(rawOnPage ? line->second : rawKnown ? entry.rawLines[i] : 0);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (m_newKeys.Contains(word, lines[i])) { // each new line is in `lines` once
            kept.push_back(lines[i]);
            keptRaw.push_back(raws[i]);
        }
    }
    if (kept.size() > AlertState::kMaxLines) {
        const auto dropped = static_cast<std::ptrdiff_t>(kept.size() - AlertState::kMaxLines);
        kept.erase(kept.begin(), kept.begin() + dropped);
        keptRaw.erase(keptRaw.begin(), keptRaw.begin() + dropped);
    }
    entry.rawLines = std::move(keptRaw);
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

// SPDX-License-Identifier: Apache-2.0
#include "engine/match/WordScanner.h"

#include "engine/match/CaseFold.h"
#include "engine/match/KeyedSpelling.h"

#include <algorithm>
#include <cstring>
#include <map>

// Builds one Aho-Corasick table for a word list and runs it over a text to list which words may
// occur on which line. Both builders turn words into keys, let words share a key, and hand them to
// Init, which fixes the table before the first Scan. Scan cuts the text into parts at line ends,
// ScanParts steps through them, Hit records line and key, and Scan turns the keys back into words.
// Marks, found keys and the text pointer are members shared by the streams, so a scanner can run
// one Scan at a time.
WordScanner::WordScanner(const std::vector<std::string>& lowerWords) {
    std::map<std::string, std::uint32_t> keyOf;
    std::vector<std::string> keys;
    std::vector<std::vector<int>> keyWords;
    std::vector<std::uint8_t> exact(lowerWords.size(), 1);
    for (std::size_t w = 0; w < lowerWords.size(); ++w) {
        const std::string& lower = lowerWords[w];
        if (lower.empty()) {
            m_emptyWords.push_back(static_cast<int>(w));
            continue;
        }
        if (lower.find('\n') != std::string::npos)
            continue; // no line holds an LF: never found
        const std::string key = lower.substr(0, kDepth);
        exact[w] = lower.size() <= kDepth ? 1 : 0;
        const auto [it, added] = keyOf.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
        if (added) {
            keys.push_back(key);
            keyWords.emplace_back();
        }
        keyWords[it->second].push_back(static_cast<int>(w));
    }
    Init(keys, std::move(keyWords), lowerWords.size());
    m_exact = std::move(exact);
}

// Each word's piece: the longest run of units with keys, no longer than kDepth bytes, whose
// spellings (every choice of a key for each unit) are at most kMaxSpellings.
std::unique_ptr<WordScanner> WordScanner::Keyed(const std::vector<std::string>& lowerWords) {
    // Held by a unique_ptr from the start, so the early return below frees a half-built scanner.
    std::unique_ptr<WordScanner> scanner(new WordScanner);
    std::map<std::string, std::uint32_t> keyOf;
    std::vector<std::string> keys;
    std::vector<std::vector<int>> keyWords;
    for (std::size_t w = 0; w < lowerWords.size(); ++w) {
        if (lowerWords[w].empty()) {
            scanner->m_emptyWords.push_back(static_cast<int>(w));
            continue;
        }
        if (lowerWords[w].find('\n') != std::string::npos)
            continue; // no line holds an LF: never found
        const auto units = KeyedSpelling::UnitKeys(lowerWords[w]);
        std::size_t bestFrom = 0, bestCount = 0, bestBytes = 0;
        for (std::size_t from = 0; from < units.size(); ++from) {
            // Grows a run from each start. Units with 2, 2, 3 and 2 keys give 2 * 2 * 3 = 12
            // spellings; the fourth would make 24, over 16, so that run ends after three units.
            std::size_t count = 0, bytes = 0, spellings = 1;
            while (from + count < units.size()) {
                const auto& unit = units[from + count];
                // The empty test must come first: a unit without keys has no unit[0] to measure.
                if (unit.empty() || spellings * unit.size() > kMaxSpellings ||
                    bytes + unit[0].size() > kDepth)
                    break;
                spellings *= unit.size();
                bytes += unit[0].size();
                ++count;
            }
            // Strictly more bytes, so the earliest of equally long pieces is kept.
            if (bytes > bestBytes) {
                bestFrom = from;
                bestCount = count;
                bestBytes = bytes;
            }
        }
        // One word without a piece rules out the whole list, since the automaton could not report
        // that word.
        if (bestCount == 0)
            return nullptr;
        // The single empty spelling gives the first unit something to extend. Keys {a, b} followed
        // by {c, d} grow it to a, b and then to ac, ad, bc, bd.
        std::vector<std::string> spellings{std::string()};
        for (std::size_t u = bestFrom; u < bestFrom + bestCount; ++u) {
            std::vector<std::string> longer;
            for (const std::string& start : spellings) {
                for (const std::string& key : units[u])
                    longer.push_back(start + key);
            }
            spellings = std::move(longer);
        }
        for (const std::string& spelling : spellings) {
            const auto [it, added] =
                keyOf.try_emplace(spelling, static_cast<std::uint32_t>(keys.size()));
            if (added) {
                keys.push_back(spelling);
                keyWords.emplace_back();
            }
            std::vector<int>& words = keyWords[it->second];
            // Words come in rising order, so a look at the last entry is enough to keep a word
            // from being listed twice under one key.
            if (words.empty() || words.back() != static_cast<int>(w))
                words.push_back(static_cast<int>(w));
        }
    }
    // Must be set before Init, because AssignClasses reads it to choose how raw bytes map to
    // classes.
    scanner->m_keyed = true;
    scanner->m_unitBit = 0; // every byte goes through its key in the class table
    scanner->Init(keys, std::move(keyWords), lowerWords.size());
    // Init has set every entry to 1. A keyed hit shows only that a piece may be there, so these
    // words need a check; empty words belong to every line and stay exact.
    scanner->m_exact.assign(lowerWords.size(), 0);
    for (const int w : scanner->m_emptyWords)
        scanner->m_exact[static_cast<std::size_t>(w)] = 1;
    return scanner;
}

// Runs once per scanner, as the classes and output lists are added to, not reset. The seen marks
// start at 0 while Hit gives out marks from 1, so no key counts as seen at first.
void WordScanner::Init(const std::vector<std::string>& keys, std::vector<std::vector<int>> keyWords,
                       std::size_t wordCount) {
    m_keyWords = std::move(keyWords);
    m_exact.assign(wordCount, 1);
    m_keySeen.assign(keys.size() * kStreams, 0);
    Build(keys);
}

void WordScanner::Scan(std::string_view text, std::vector<Found>& found) {
    found.clear();
    m_foundKeys.clear();
    // Four parts of about the same size, each ended at the LF nearest to its share's end (the
    // streams run side by side only while all four have bytes left, so a part that is longer
    // by a long line costs that line at a quarter of the speed).
    m_parts.clear();
    m_text = text.data();
    // Makes at most four parts, end to end and each at least one byte long. Each share is worked
    // out from what is left, so one long line shifts the later targets too.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.size();
        const std::size_t left = kStreams - m_parts.size();
        if (left > 1) {
            // With 100 bytes and four parts to make, the target is 25. LFs at 20 and 40 offer the
            // ends 21 and 41; 25 - 20 = 5 is less than 41 - 25 = 16, so the part ends at 21.
            const std::size_t target = at + (text.size() - at) / left;
            const std::size_t lf = text.find('\n', target);
            end = lf == std::string_view::npos ? text.size() : lf + 1;
            const std::size_t before = target > at ? text.rfind('\n', target - 1) : lf;
            // An LF before `at` closes an earlier part; taking it would leave this part empty or
            // ending before its start.
            if (before != std::string_view::npos && before >= at && target - before < end - target)
                end = before + 1;
        }
        m_parts.push_back(text.substr(at, end - at));
        at = end;
    }
    ScanParts(m_parts);
    for (const FoundKey& hit : m_foundKeys) {
        for (const int word : m_keyWords[hit.key])
            found.push_back({hit.line, word});
    }
    AddToEveryLine(text, m_emptyWords, found);
    // The streams add their hits in turn, and two keys can stand for one word on the same line, so
    // up to here the list is out of line order and may hold repeats.
    SortAndMerge(found);
}

// The automaton is built in four steps: byte classes, the trie of the keys, the failure moves
// that make it an automaton, and the table laid out for the scan.
void WordScanner::Build(const std::vector<std::string>& keys) {
    AssignClasses(keys);
    Automaton automaton = BuildTrie(keys);
    AddFailureMoves(automaton);
    LayOutRows(automaton);
}

// Classes are given out from 1 in order of first use, so 0 can mean "not assigned yet" here and
// "in no key" later. The keys he and she give h 1, e 2, s 3: four classes with class 0.
void WordScanner::AssignClasses(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        for (const char c : key) {
            const auto byte = static_cast<unsigned char>(c);
            if (m_plainClass[byte] == 0)
                m_plainClass[byte] = static_cast<std::uint16_t>(m_classCount++);
        }
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (m_keyed)
            m_rawClass[byte] = m_plainClass[KeyedSpelling::Key(static_cast<unsigned char>(byte))];
        else
            m_rawClass[byte] = byte < 0x80 ? m_plainClass[static_cast<unsigned char>(
                                                 CaseFold::LowerAscii(static_cast<char>(byte)))]
                                           : 0; // never looked up: such bytes go through CaseFold
    }
}

// One row of children per state (0: none; state 0 is the root), and the keys that end in each.
WordScanner::Automaton WordScanner::BuildTrie(const std::vector<std::string>& keys) const {
    const std::size_t classes = m_classCount;
    Automaton trie;
    trie.next.assign(classes, 0);
    trie.outputs.emplace_back();
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
        std::uint32_t state = 0;
        for (const char c : keys[k]) {
            const std::size_t slot = state * classes + m_plainClass[static_cast<unsigned char>(c)];
            // No move in the trie leads back to the root, which is why 0 can mean "no child". The
            // keys he and she make states 1 and 2, then 3, 4 and 5.
            if (trie.next[slot] == 0) {
                trie.next[slot] = trie.states++;
                trie.next.resize(trie.states * classes, 0);
                trie.outputs.emplace_back();
            }
            state = trie.next[slot];
        }
        // The root must end no key, as LayOutRows gives it row 0 among the rows without output;
        // the builders set empty words aside for this.
        trie.outputs[state].push_back(k);
    }
    return trie;
}

// Breadth first: each state's failure state is shallower, so its moves and outputs are
// complete when the state is reached; missing children become the failure state's moves, and
// each state's outputs take in its failure state's.
void WordScanner::AddFailureMoves(Automaton& automaton) const {
    const std::size_t classes = m_classCount;
    // Kept apart from the new table because 0 means "no child" here but "go to the root" there.
    const std::vector<std::uint32_t> child = std::move(automaton.next);
    std::vector<std::uint32_t>& next = automaton.next;
    next.assign(automaton.states * classes, 0);
    std::vector<std::uint32_t> failure(automaton.states, 0);
    std::vector<std::uint32_t> order{0};
    for (std::size_t head = 0; head < order.size(); ++head) {
        const std::uint32_t state = order[head];
        if (state != 0) {
            // For he and she, the state of she fails to the state of he, so reaching it reports
            // both keys.
            const auto& inherited = automaton.outputs[failure[state]];
            auto& outputs = automaton.outputs[state];
            outputs.insert(outputs.end(), inherited.begin(), inherited.end());
        }
        for (std::size_t c = 0; c < classes; ++c) {
            const std::uint32_t target = child[state * classes + c];
            // Children of the root fail to the root. In she, s fails to the root, sh to the state
            // of h, and she to that of he.
            const std::uint32_t fallback = state == 0 ? 0 : next[failure[state] * classes + c];
            if (target != 0) {
                failure[target] = fallback;
                next[state * classes + c] = target;
                order.push_back(target);
            } else {
                next[state * classes + c] = fallback;
            }
        }
    }
}

// Numbers the states again so that those with an output come last, from a row that is a power
// of two: one comparison of the four rows or-ed together then tells a hit in any of four
// lines, with nothing to mask in the step from byte to byte.
void WordScanner::LayOutRows(const Automaton& automaton) {
    const std::size_t classes = m_classCount;
    std::vector<std::uint32_t> rowOf(automaton.states);
    std::vector<std::uint32_t> withOutput;
    std::uint32_t plainRows = 0;
    for (std::uint32_t s = 0; s < automaton.states; ++s) { // the root first: it has no output
        if (automaton.outputs[s].empty()) {
            rowOf[s] = plainRows;
            plainRows += static_cast<std::uint32_t>(classes);
        } else {
            withOutput.push_back(s);
        }
    }
    // Four rows without output at four classes fill 0 to 15, so hit rows start at 16; at five
    // classes they fill 20 entries and hit rows start at 32. Rows below that power of two lack its
    // bit and all higher ones, so or-ing them cannot reach it.
    std::uint32_t firstHitRow = 1;
    while (firstHitRow < plainRows)
        firstHitRow *= 2;
    m_firstHitRow = firstHitRow;
    for (std::size_t j = 0; j < withOutput.size(); ++j)
        rowOf[withOutput[j]] = firstHitRow + static_cast<std::uint32_t>(j * classes);
    m_next.assign(firstHitRow + withOutput.size() * classes, 0);
    for (std::uint32_t s = 0; s < automaton.states; ++s) {
        // Entries hold the target's row, not its state number, so a scan step needs one addition
        // and one load, with no multiplication.
        for (std::size_t c = 0; c < classes; ++c)
            m_next[rowOf[s] + c] = rowOf[automaton.next[s * classes + c]];
    }
    // Goes in the order of the hit rows, so Hit can work out the index from the row. For he and
    // she the hit rows are 16 and 20, and (20 - 16) / 4 = 1 is the entry of she.
    for (const std::uint32_t s : withOutput) {
        m_outputStart.push_back(static_cast<std::uint32_t>(m_outputs.size()));
        m_outputs.insert(m_outputs.end(), automaton.outputs[s].begin(), automaton.outputs[s].end());
    }
    // Closes the last state's range, since Hit reads the entry at index + 1.
    m_outputStart.push_back(static_cast<std::uint32_t>(m_outputs.size()));
}

void WordScanner::Hit(Cursor& cursor, std::uint32_t row, const unsigned char* at) {
    // The line's bounds are looked for at its first hit only; later hits on it reuse them, and
    // lines without a hit skip the search. Null bounds after StartPart make the first hit of a
    // part search.
    if (at >= cursor.lineEnd || at < cursor.lineStart) {
        const auto* text = reinterpret_cast<const unsigned char*>(m_text);
        const void* before = at == text ? nullptr : ::memrchr(text, '\n', at - text);
        cursor.lineStart = before ? static_cast<const unsigned char*>(before) + 1 : text;
        const void* after = std::memchr(at, '\n', cursor.end - at);
        cursor.lineEnd = after ? static_cast<const unsigned char*>(after) : cursor.end;
        // Marks keep rising over lines and scans, so m_keySeen needs no clearing between them.
        cursor.mark = ++m_lastMark;
    }
    const std::size_t index = (row - m_firstHitRow) / m_classCount;
    // Each stream has its own block of marks. In a shared one, streams on different lines would
    // overwrite each other's marks and record a key again for the same line.
    std::uint64_t* seen = m_keySeen.data() + cursor.stream * m_keyWords.size();
    for (std::uint32_t i = m_outputStart[index]; i < m_outputStart[index + 1]; ++i) {
        const std::uint32_t key = m_outputs[i];
        if (seen[key] != cursor.mark) {
            seen[key] = cursor.mark;
            m_foundKeys.push_back(
                {static_cast<std::size_t>(cursor.lineStart -
                                          reinterpret_cast<const unsigned char*>(m_text)),
                 key});
        }
    }
}

// When it returns false the cursor is left as it was, with `at` equal to `end`, so the last loop
// of ScanParts skips it.
bool WordScanner::StartPart(Cursor& cursor, const std::vector<std::string_view>& parts) {
    while (m_nextPart < parts.size()) {
        const std::string_view part = parts[m_nextPart++];
        if (part.empty())
            continue;
        cursor.at = reinterpret_cast<const unsigned char*>(part.data());
        cursor.end = cursor.at + part.size();
        cursor.row = 0;
        cursor.lineStart = cursor.lineEnd = nullptr; // no hit yet
        return true;
    }
    return false;
}

// Needs at least one byte left. The folded bytes go through m_plainClass, as they are lowered
// already, and the cursor moves by the raw bytes consumed, which may differ in number from the
// folded ones.
void WordScanner::StepUnit(Cursor& cursor) {
    const CaseFold::Unit unit =
        CaseFold::LowerUnit(std::string_view(reinterpret_cast<const char*>(cursor.at),
                                             static_cast<std::size_t>(cursor.end - cursor.at)));
    for (std::size_t k = 0; k < unit.length; ++k) {
        cursor.row = m_next[cursor.row + m_plainClass[static_cast<unsigned char>(unit.bytes[k])]];
        // The hit is placed at the unit's first raw byte, as a folded byte has no place of its own
        // in the text.
        if (cursor.row >= m_firstHitRow)
            Hit(cursor, cursor.row, cursor.at);
    }
    cursor.at += unit.consumed;
}

// Runs to the end of the part, over as many lines as it holds, with the same steps as the
// side-by-side loop. In keyed mode m_unitBit is 0, so no byte goes to StepUnit.
void WordScanner::FinishLine(Cursor& cursor) {
    const std::uint32_t* next = m_next.data();
    const std::uint16_t* rawClass = m_rawClass.data();
    const std::uint32_t firstHit = m_firstHitRow;
    while (cursor.at < cursor.end) {
        const unsigned char byte = *cursor.at;
        if (byte & m_unitBit) {
            StepUnit(cursor);
            continue;
        }
        cursor.row = next[cursor.row + rawClass[byte]];
        if (cursor.row >= firstHit)
            Hit(cursor, cursor.row, cursor.at);
        ++cursor.at;
    }
}

void WordScanner::ScanParts(const std::vector<std::string_view>& parts) {
    m_nextPart = 0;
    Cursor cursors[kStreams];
    std::uint32_t active = 0;
    // A text with fewer than four parts leaves `active` below kStreams; the loop below is then
    // skipped and the parts are scanned one by one at the end.
    for (; active < kStreams; ++active) {
        cursors[active].stream = active;
        if (!StartPart(cursors[active], parts))
            break;
    }

    const std::uint32_t* next = m_next.data();
    const std::uint16_t* rawClass = m_rawClass.data();
    const std::uint32_t firstHit = m_firstHitRow;
    const unsigned unitBit = m_unitBit;
    while (active == kStreams) {
        // Side by side for as long as every line has ASCII bytes left.
        Cursor& c0 = cursors[0];
        Cursor& c1 = cursors[1];
        Cursor& c2 = cursors[2];
        Cursor& c3 = cursors[3];
        const unsigned char* const p0 = c0.at;
        const unsigned char* const p1 = c1.at;
        const unsigned char* const p2 = c2.at;
        const unsigned char* const p3 = c3.at;
        // The shortest rest of the four bounds the loop, so one index can serve all streams
        // without reading past a part.
        const std::size_t steps = static_cast<std::size_t>(
            std::min(std::min(c0.end - p0, c1.end - p1), std::min(c2.end - p2, c3.end - p3)));
        std::uint32_t r0 = c0.row, r1 = c1.row, r2 = c2.row, r3 = c3.row;
        std::size_t i = 0;
        for (; i < steps; ++i) {
            const unsigned b0 = p0[i], b1 = p1[i], b2 = p2[i], b3 = p3[i];
            // Stops before any of the four bytes at i is used, so each stream can go on from that
            // same place.
            if ((b0 | b1 | b2 | b3) & unitBit)
                break;
            r0 = next[r0 + rawClass[b0]];
            r1 = next[r1 + rawClass[b1]];
            r2 = next[r2 + rawClass[b2]];
            r3 = next[r3 + rawClass[b3]];
            if ((r0 | r1 | r2 | r3) >= firstHit) [[unlikely]] {
                // Hit gets the row and position directly, since the cursors are brought up to date
                // only after the loop.
                if (r0 >= firstHit)
                    Hit(c0, r0, p0 + i);
                if (r1 >= firstHit)
                    Hit(c1, r1, p1 + i);
                if (r2 >= firstHit)
                    Hit(c2, r2, p2 + i);
                if (r3 >= firstHit)
                    Hit(c3, r3, p3 + i);
            }
        }
        c0.row = r0;
        c1.row = r1;
        c2.row = r2;
        c3.row = r3;
        // Only streams that stand on a unit take it; the others keep their byte for the next
        // round. At least one stream moves each round, as all four had bytes left.
        for (Cursor& c : cursors) {
            c.at += i;
            if (c.at < c.end && (*c.at & unitBit))
                StepUnit(c);
            // Checked after StepUnit, which may have used up the last bytes of the part.
            if (c.at == c.end && !StartPart(c, parts))
                --active; // no lines left: the others finish alone below
        }
    }
    for (Cursor& c : cursors) {
        if (c.at < c.end)
            FinishLine(c);
        c.at = c.end;
    }
}

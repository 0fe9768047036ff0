/*
 * Turns the search words into one flat Aho-Corasick table and walks each line through it once. The
 * constructor groups the words by their first kDepth bytes into keys, and Build makes the table
 * and the lists of keys that its hit states report. Scan passes hit rows to Hit, which gathers the
 * keys, and then expands them to word positions. Scans write to marks and lists kept in the
 * object, so two must not run on it at the same time.
 */
#include "WordScanner.h"

#include "CaseFold.h"

#include <algorithm>
#include <map>

WordScanner::WordScanner(const std::vector<std::string>& lowerWords)
    : m_rawClass(256, 0), m_plainClass(256, 0), m_exact(lowerWords.size(), 1) {
    std::map<std::string, std::uint32_t> keyOf;
    std::vector<std::string> keys;
    for (std::size_t w = 0; w < lowerWords.size(); ++w) {
        const std::string& lower = lowerWords[w];
        if (lower.empty()) {
            m_emptyWords.push_back(static_cast<int>(w));
            continue;
        }
        const std::string key = lower.substr(0, kDepth);
        // A word of up to 32 bytes is its own key, so a hit proves it. A 40-byte word is found by
        // its first 32 bytes only and stays a candidate.
        m_exact[w] = lower.size() <= kDepth ? 1 : 0;
        // Duplicates and long words with the same start share one key, which later yields all
        // their positions.
        const auto [it, added] = keyOf.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
        if (added) {
            keys.push_back(key);
            m_keyWords.emplace_back();
        }
        m_keyWords[it->second].push_back(static_cast<int>(w));
    }
    m_keySeen.assign(keys.size(), 0);
    Build(keys);
}

void WordScanner::Build(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        for (const char c : key) {
            const auto byte = static_cast<unsigned char>(c);
            // Class 0 is left to bytes that occur in no key; from every state they lead back to
            // the root.
            if (m_plainClass[byte] == 0)
                m_plainClass[byte] = static_cast<std::uint16_t>(m_classCount++);
        }
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        m_rawClass[byte] = byte < 0x80 ? m_plainClass[static_cast<unsigned char>(
                                             CaseFold::LowerAscii(static_cast<char>(byte)))]
                                       : 0; // never looked up: such bytes go through CaseFold
    }
    const std::size_t classes = m_classCount;

    // The trie, one row of children per state (0: none; state 0 is the root).
    std::vector<std::uint32_t> child(classes, 0);
    std::vector<std::vector<std::uint32_t>> own(1);
    std::uint32_t states = 1;
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
        std::uint32_t state = 0;
        for (const char c : keys[k]) {
            const std::size_t slot = state * classes + m_plainClass[static_cast<unsigned char>(c)];
            if (child[slot] == 0) {
                child[slot] = states++;
                // Adds a zeroed row for the new state. The resize may move the table, so the slot
                // is kept as an index and not as a reference.
                child.resize(states * classes, 0);
                own.emplace_back();
            }
            state = child[slot];
        }
        own[state].push_back(k);
    }

    // Breadth first: each state's failure state is shallower, so its moves and outputs are
    // complete when the state is reached; missing children become the failure state's moves.
    std::vector<std::uint32_t> next(states * classes, 0);
    std::vector<std::uint32_t> failure(states, 0);
    std::vector<std::vector<std::uint32_t>> outputs(states);
    std::vector<std::uint32_t> order{0};
    for (std::size_t head = 0; head < order.size(); ++head) {
        const std::uint32_t state = order[head];
        outputs[state] = own[state];
        if (state != 0) {
            // With the keys "he" and "she", the state that ends "she" falls back to the one that
            // ends "he" and so reports both.
            const auto& inherited = outputs[failure[state]];
            outputs[state].insert(outputs[state].end(), inherited.begin(), inherited.end());
        }
        for (std::size_t c = 0; c < classes; ++c) {
            const std::uint32_t target = child[state * classes + c];
            // The root's children must fall back to the root itself; reading the root's own row
            // here would be circular.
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

    // Number the states again so that those with an output come last: one comparison then
    // tells a hit, with nothing to mask in the step from byte to byte.
    std::vector<std::uint32_t> renamed(states);
    std::uint32_t number = 0;
    for (const bool withOutput : {false, true}) {
        for (std::uint32_t s = 0; s < states; ++s) {
            // The first pass numbers the states without output, the second those with one. The
            // root keeps number 0, so a scan can start at row 0.
            if (outputs[s].empty() != withOutput) // root first: it has no output
                renamed[s] = number++;
        }
    }
    // Without keys this stays one past the last state, so no row ever counts as a hit.
    std::uint32_t firstHit = states;
    for (std::uint32_t s = 0; s < states; ++s) {
        if (!outputs[s].empty())
            firstHit = std::min(firstHit, renamed[s]);
    }
    m_firstHitRow = firstHit * static_cast<std::uint32_t>(classes);
    m_next.assign(states * classes, 0);
    for (std::uint32_t s = 0; s < states; ++s) {
        // Rows are stored already multiplied: with 5 classes state 3 is row 15, and a step is one
        // addition and one load.
        for (std::size_t c = 0; c < classes; ++c)
            m_next[renamed[s] * classes + c] =
                renamed[next[s * classes + c]] * static_cast<std::uint32_t>(classes);
    }
    std::vector<std::uint32_t> byNumber(states);
    for (std::uint32_t s = 0; s < states; ++s)
        byNumber[renamed[s]] = s;
    for (std::uint32_t n = firstHit; n < states; ++n) {
        m_outputStart.push_back(static_cast<std::uint32_t>(m_outputs.size()));
        const auto& list = outputs[byNumber[n]];
        m_outputs.insert(m_outputs.end(), list.begin(), list.end());
    }
    // The closing entry gives the last hit state an end, since Hit reads index + 1.
    m_outputStart.push_back(static_cast<std::uint32_t>(m_outputs.size()));
}

void WordScanner::Hit(std::uint32_t row) {
    // With 5 classes and a first hit row of 15, row 25 gives index 2.
    const std::size_t index = (row - m_firstHitRow) / m_classCount;
    for (std::uint32_t i = m_outputStart[index]; i < m_outputStart[index + 1]; ++i) {
        const std::uint32_t key = m_outputs[i];
        if (m_keySeen[key] != m_scan) {
            m_keySeen[key] = m_scan;
            m_foundKeys.push_back(key);
        }
    }
}

bool WordScanner::Scan(std::string_view line, std::vector<int>& found) {
    found.clear();
    m_foundKeys.clear();
    // Mark 0 means a key not yet seen, so the counter skips it; clearing the marks keeps old ones
    // from matching reused numbers.
    if (++m_scan == 0) { // after four billion lines: start the marks again
        std::fill(m_keySeen.begin(), m_keySeen.end(), 0);
        m_scan = 1;
    }
    const std::uint32_t* next = m_next.data();
    const std::uint16_t* rawClass = m_rawClass.data();
    const std::uint32_t firstHit = m_firstHitRow;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t size = line.size();
    std::uint32_t row = 0;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            row = next[row + rawClass[byte]];
            ++i;
            if (row >= firstHit)
                Hit(row);
            continue;
        }
        const CaseFold::Unit unit = CaseFold::LowerUnit(line.substr(i));
        for (std::size_t k = 0; k < unit.length; ++k) {
            // These bytes are already lowered, so they take the plain table; a key may end at any
            // of them, hence the test after each.
            row = next[row + m_plainClass[static_cast<unsigned char>(unit.bytes[k])]];
            if (row >= firstHit)
                Hit(row);
        }
        // Advances by the source bytes read, which may differ in number from the folded bytes.
        i += unit.consumed;
    }
    // Empty words occur in every line, so a line without hits still succeeds when there are some.
    if (m_foundKeys.empty() && m_emptyWords.empty())
        return false;
    for (const std::uint32_t key : m_foundKeys)
        found.insert(found.end(), m_keyWords[key].begin(), m_keyWords[key].end());
    found.insert(found.end(), m_emptyWords.begin(), m_emptyWords.end());
    // Keys come in the order of their hits, so the positions need sorting. None appears twice,
    // because a word has one key and a key is gathered once per line.
    std::sort(found.begin(), found.end());
    return true;
}

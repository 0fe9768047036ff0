// SPDX-License-Identifier: Apache-2.0
#include "engine/match/WordRules.h"

// Sorts each search word into a way of matching, and does the matching that a plain substring
// search cannot do. The constructor turns options into kinds and compiles each expression once;
// during a search, PageSearch reads the kinds and calls FindRegex or FindWhole on a line. Kinds
// and patterns are both indexed by word position, so the word list must keep its order. FindRegex
// writes into match data kept with the pattern, so although it is const, two threads must not run
// it on the same word at once.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <utf8proc.h>

struct WordRules::Pattern {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    // PCRE2's free functions accept null, so a pattern dropped after a failed compile, with all
    // three pointers still null, goes the same way.
    ~Pattern() {
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

namespace {

// A letter, a mark (part of a letter), a digit or other number, or the underscore.
bool IsWordCharacter(utf8proc_int32_t c) {
    // Unicode files the underscore under punctuation, so the categories below would miss it.
    if (c == '_')
        return true;
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

// The character that starts at `at`, or -1 (none there, or not valid UTF-8).
utf8proc_int32_t CharacterAt(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return -1;
    utf8proc_int32_t c = -1;
    // The return value is not needed: on an invalid or truncated sequence utf8proc sets c to -1.
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                     static_cast<utf8proc_ssize_t>(text.size() - at), &c);
    return c;
}

// The character that ends right before `at`, or -1.
utf8proc_int32_t CharacterBefore(std::string_view text, std::size_t at) {
    if (at == 0 || at > text.size())
        return -1;
    std::size_t start = at - 1;
    // Steps back over continuation bytes to the lead byte, looking at four bytes at most, the
    // longest UTF-8 form. For C3 A9 ending at 2, start goes from 1 to 0.
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    // The text is cut at `at` so that an incomplete sequence cannot be completed by bytes of the
    // found word.
    return CharacterAt(text.substr(0, at), start);
}

} // namespace

WordRules::WordRules(const std::vector<std::string>& words, const std::vector<WordOption>& options)
    : m_kinds(words.size(), Kind::Plain) {
    m_patterns.resize(words.size());
    // Words beyond the end of the options stay Plain.
    for (std::size_t w = 0; w < words.size() && w < options.size(); ++w) {
        switch (options[w]) {
        case WordOption::None:
            break;
        case WordOption::Whole:
            m_kinds[w] = Kind::Whole;
            break;
        case WordOption::Exclude:
            m_kinds[w] = Kind::Exclude;
            m_anyExclude = true;
            break;
        case WordOption::Regex: {
            int error = 0;
            PCRE2_SIZE offset = 0;
            auto pattern = std::make_unique<Pattern>();
            // Invalid UTF-8 in a page line matches nothing rather than failing the match.
            pattern->code =
                pcre2_compile(reinterpret_cast<PCRE2_SPTR>(words[w].data()), words[w].size(),
                              PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF,
                              &error, &offset, nullptr);
            if (!pattern->code) {
                PCRE2_UCHAR message[256];
                pcre2_get_error_message(error, message, sizeof message);
                m_problems.push_back("The search word " + words[w] +
                                     " is not a regular expression (" +
                                     reinterpret_cast<const char*>(message) + " at character " +
                                     std::to_string(offset + 1) + "); it is not searched for");
                // The word keeps its position but has a null pattern; FindRegex turns it away by
                // its kind.
                m_kinds[w] = Kind::Skipped;
                break;
            }
            // The result can be ignored: without JIT code, pcre2_match interprets the pattern.
            pcre2_jit_compile(pattern->code, PCRE2_JIT_COMPLETE); // faster where there is JIT
            pattern->data = pcre2_match_data_create_from_pattern(pattern->code, nullptr);
            pattern->context = pcre2_match_context_create(nullptr);
            // Bounds the backtracking on one line; a match that hits the limit counts as not
            // found.
            pcre2_set_match_limit(pattern->context, kMatchLimit);
            m_patterns[w] = std::move(pattern);
            // Set only once the pattern is stored: FindRegex dereferences it on the strength of
            // this kind alone.
            m_kinds[w] = Kind::Regex;
            m_anyRegex = true;
            break;
        }
        }
    }
}

WordRules::~WordRules() = default;

WordRules::Kind WordRules::KindOf(int word) const {
    if (word < 0 || static_cast<std::size_t>(word) >= m_kinds.size())
        return Kind::Plain;
    return m_kinds[static_cast<std::size_t>(word)];
}

std::size_t WordRules::FindRegex(int word, std::string_view text, std::size_t& length) const {
    // Also covers a position out of range, which KindOf reports as Plain. `length` is left
    // untouched whenever npos is returned.
    if (KindOf(word) != Kind::Regex)
        return std::string_view::npos;
    const Pattern& pattern = *m_patterns[static_cast<std::size_t>(word)];
    const int result = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                   text.size(), 0, 0, pattern.data, pattern.context);
    if (result < 0) // no match, the limit reached, or nothing valid to match
        return std::string_view::npos;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pattern.data);
    if (ovector[1] < ovector[0]) // \K can end a match before its start
        return std::string_view::npos;
    // For b+ on "abbc" the offsets are 1 and 3: length 2, found at 1. An empty match counts as
    // found, with length 0.
    length = ovector[1] - ovector[0];
    return ovector[0];
}

std::size_t WordRules::FindWhole(std::string_view text, std::string_view lowerWord) {
    for (std::size_t at = text.find(lowerWord); at != std::string_view::npos;
         at = text.find(lowerWord, at + 1)) {
        const utf8proc_int32_t before = CharacterBefore(text, at);
        const utf8proc_int32_t after = CharacterAt(text, at + lowerWord.size());
        // The text's edges and invalid bytes both give -1 and count as word boundaries.
        if ((before < 0 || !IsWordCharacter(before)) && (after < 0 || !IsWordCharacter(after)))
            return at;
        // An empty word is found at every position, so only the first is tried.
        if (lowerWord.empty())
            break;
    }
    return std::string_view::npos;
}

// SPDX-License-Identifier: Apache-2.0
#include "engine/text/HtmlTokenizer.h"

#include "engine/text/ByteScan.h"

#include <algorithm>
#include <array>
#include <cstring>

// Splits HTML bytes, fed in blocks cut anywhere, into text and tags for a sink. Feed runs a state
// machine over these states; what must outlive a block sits in members, such as the tag's name,
// m_temp for characters that may prove to be text, and m_returnState for where a reference or a
// failed end tag goes back to. Many steps change m_state without advancing, so that the next state
// reads the same byte. EmitTag hands over a tag, and the sink's answer to a start tag picks how
// the text after it is read. Finish comes last and gives out what is pending.
enum class HtmlTokenizer::State : std::uint8_t {
    Data,
    Rcdata,
    Rawtext,
    ScriptData,
    Plaintext,
    TagOpen,
    EndTagOpen,
    TagName,
    RawLessThan,
    RawEndTagOpen,
    RawEndTagName,
    ScriptLessThan,
    ScriptEscapeStart,
    ScriptEscapeStartDash,
    ScriptEscaped,
    ScriptEscapedDash,
    ScriptEscapedDashDash,
    ScriptEscapedLessThan,
    ScriptDoubleEscapeStart,
    ScriptDoubleEscaped,
    ScriptDoubleEscapedDash,
    ScriptDoubleEscapedDashDash,
    ScriptDoubleEscapedLessThan,
    ScriptDoubleEscapeEnd,
    BeforeAttributeName,
    AttributeName,
    AfterAttributeName,
    BeforeAttributeValue,
    AttributeValueDoubleQuoted,
    AttributeValueSingleQuoted,
    AttributeValueUnquoted,
    AfterAttributeValueQuoted,
    SelfClosingStartTag,
    BogusComment,
    MarkupDeclarationOpen,
    CommentStart,
    CommentStartDash,
    Comment,
    CommentEndDash,
    CommentEnd,
    CommentEndBang,
    Doctype,
    CdataSection,
    CdataSectionBracket,
    CdataSectionEnd,
    CharacterReference,
    NamedCharacterReference,
    NumericCharacterReference,
    HexadecimalStart,
    DecimalStart,
    Hexadecimal,
    Decimal,
};

namespace {

// U+FFFD in UTF-8: three bytes, so a NUL in a tag name adds three to the name's length.
constexpr char kReplacement[] = "\xef\xbf\xbd";

// CR is in the set because Feed does not turn CR into LF before it looks at the bytes.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
    return IsAlpha(c) || IsDigit(c);
}
// Changes ASCII capitals only; the bytes of longer UTF-8 characters pass through as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
// Gives -1 for anything but a hexadecimal digit, so callers test the sign. F becomes f, and 'f' -
// 'a' + 10 is 15.
int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Bytes that end a run of plain text in each text state.
using StopTable = std::array<bool, 256>;
// `stops` is a C string and cannot name NUL, so NUL is marked here for each table.
constexpr StopTable MakeStops(const char* stops) {
    StopTable table{};
    table[0] = true;
    for (; *stops; ++stops)
        table[static_cast<unsigned char>(*stops)] = true;
    return table;
}
constexpr StopTable kDataStops = MakeStops("<&");
constexpr StopTable kRawStops = MakeStops("<");
// Capitals are stops so that the run between them can be added as it stands; only the capitals go
// through Lower.
constexpr StopTable kTagNameStops = MakeStops(" \t\n\f\r/>ABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr StopTable kAttributeNameStops = MakeStops(" \t\n\f\r/>=ABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr StopTable kUnquotedValueStops = MakeStops(" \t\n\f\r>");

// Serves the sets that have more than the six bytes ByteScan::FindAny takes. The cast matters
// where char is signed: a byte from 0x80 up would index before the table.
std::size_t Run(const StopTable& stops, const char* p, std::size_t i, std::size_t n) {
    while (i < n && !stops[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

// What numeric references to the C1 controls stand for (windows-1252's characters there).
constexpr std::uint16_t kC1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Uses the start value and multiplier of BeginTag and AddNameChar, in the same order of steps, so
// that a hash made here from a whole name equals the one built up character by character. Change
// all three together.
std::uint64_t HtmlTokenizer::NameHash(std::string_view lowerName) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : lowerName)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// Clears what the last tag left. The name has to be zeroed because FindPadded compares the whole
// array: br read after table would otherwise stand there as brble. The first letter is not taken
// here; the name state reads it again.
void HtmlTokenizer::BeginTag(bool end) {
    m_endTag = end;
    m_selfClosing = false;
    m_hidden = false;
    m_fontAttributes = false;
    m_nameLength = 0;
    m_nameHash = 14695981039346656037ull;
    std::memset(m_name, 0, sizeof(m_name));
}

// Length and hash go on counting past the end of m_name. A name of 20 characters keeps its first
// 16 there, and its length of 20 tells EmitTag not to look it up, while the hash still covers all
// 20.
void HtmlTokenizer::AddNameChar(char c) {
    if (m_nameLength < sizeof(m_name))
        m_name[m_nameLength] = c;
    ++m_nameLength;
    m_nameHash = (m_nameHash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

// The length counts on past the buffer here too, which lets EndAttributeName recognize a name that
// was cut.
void HtmlTokenizer::AddAttributeChar(char c) {
    if (m_attrLength < sizeof(m_attr))
        m_attr[m_attrLength] = c;
    ++m_attrLength;
}

// Looks at the name alone, before any value is read, so hidden counts whatever it is set to. A
// name longer than m_attr is skipped, since its first part could equal one of these by chance.
void HtmlTokenizer::EndAttributeName() {
    const std::string_view name(m_attr, std::min(m_attrLength, sizeof(m_attr)));
    if (m_attrLength == name.size()) {
        if (name == "hidden")
            m_hidden = true;
        else if (name == "color" || name == "face" || name == "size")
            m_fontAttributes = true;
    }
}

// Ends a tag of either kind. After an end tag the text state is Data; after a start tag the sink
// chooses it. A name too long for m_name is Unknown, and its hash is then what tells it from
// others.
void HtmlTokenizer::EmitTag() {
    // A NUL in the name (from U+FFFD's bytes it cannot be) would read as padding: no tag has one.
    const HtmlTag tag = m_nameLength > 0 && m_nameLength <= sizeof(m_name)
                            ? HtmlTags::FindPadded(m_name)
                            : HtmlTag::Unknown;
    m_state = State::Data;
    m_textState = TextState::Data;
    if (m_endTag) {
        m_sink.OnEndTag(tag, m_nameHash);
        return;
    }
    // The self-closing mark is only passed on: what follows is read in the state the sink returns,
    // whether or not the mark was there.
    m_textState = m_sink.OnStartTag({tag, m_nameHash, m_selfClosing, m_hidden, m_fontAttributes});
    switch (m_textState) {
    case TextState::Data:
        return;
    case TextState::Rcdata:
        m_state = State::Rcdata;
        break;
    case TextState::Rawtext:
        m_state = State::Rawtext;
        break;
    case TextState::ScriptData:
        m_state = State::ScriptData;
        break;
    case TextState::Plaintext:
        m_state = State::Plaintext;
        break;
    }
    // Kept for AppropriateEndTag. The return for Data above skips this, as an end tag is matched
    // against this name only inside the other text states.
    m_lastStartHash = m_nameHash;
    m_lastStartLength = m_nameLength;
}

// Both names were put in lower case while they were read, so TITLE closes title. Until this holds,
// what looks like an end tag inside such an element is text.
bool HtmlTokenizer::AppropriateEndTag() const {
    return m_nameHash == m_lastStartHash && m_nameLength == m_lastStartLength;
}

// Gives a failed end tag back as text. m_temp holds the letters in their first case, without the
// two characters before them, which is why those are written separately. The byte that broke the
// attempt is not consumed and is read again in m_returnState.
void HtmlTokenizer::FlushEndTagAttempt() {
    Emit("</");
    Emit(m_temp);
    m_state = m_returnState;
}

void HtmlTokenizer::EmitCodePoint(std::uint32_t code) {
    // Zero, surrogates and values past Unicode's end have no valid encoding as text here. The
    // digit loop's cap, 0x110000, is the first value past the end and lands here.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        Emit(kReplacement);
        return;
    }
    // Has to come before the encoding, because the replacement may need more bytes: 0x80 becomes
    // 0x20AC, which takes three.
    if (code >= 0x80 && code <= 0x9F)
        code = kC1[code - 0x80];
    char out[4];
    std::size_t length = 0;
    if (code < 0x80) {
        out[length++] = static_cast<char>(code);
    } else if (code < 0x800) {
        out[length++] = static_cast<char>(0xC0 | (code >> 6));
        out[length++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // For 0x20AC: 0xE0 | 2 is 0xE2, 0x80 | 2 is 0x82 and 0x80 | 0x2C is 0xAC.
        out[length++] = static_cast<char>(0xE0 | (code >> 12));
        out[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[length++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out[length++] = static_cast<char>(0xF0 | (code >> 18));
        out[length++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[length++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    Emit(std::string_view(out, length));
}

// Ends a named reference at the first character that fits no name, or at the end of the page. With
// no match at all, everything read becomes text again, the ampersand included.
void HtmlTokenizer::EndNamedReference() {
    const std::size_t matched = m_reference.MatchLength();
    if (matched == 0) {
        Emit(m_temp);
    } else {
        // m_temp starts with the ampersand, hence 1 + matched. If it holds an ampersand and noti,
        // and the longest name found is not, matched is 3 and substr(4) leaves the i.
        Emit(m_reference.MatchValue());
        // The characters read past the longest name are text again.
        Emit(std::string_view(m_temp).substr(1 + matched));
    }
    m_state = m_returnState;
}

void HtmlTokenizer::EndNumericReference() {
    EmitCodePoint(m_code);
    m_state = m_returnState;
}

// Each turn advances i, changes m_state or does both, which is what ends the loop. `c` is the byte
// at the start of the turn; a case that has moved i over a run must look at p[i] instead.
void HtmlTokenizer::Feed(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = p[i];
        switch (m_state) {
        case State::Data: {
            // The written \0 makes NUL a third byte to look for; the literal's own end is not
            // counted. The set must agree with the table, which the scan uses for the last bytes
            // of a block.
            const std::size_t end = ByteScan::FindAny(p, i, n, "<&\0", kDataStops);
            if (end > i)
                Emit(std::string_view(p + i, end - i));
            i = end;
            if (i == n)
                break;
            if (p[i] == '<') {
                m_state = State::TagOpen;
            } else if (p[i] == '&') {
                // References are read in states shared with Rcdata, so the way back has to be
                // noted before m_state changes.
                m_returnState = State::Data;
                m_state = State::CharacterReference;
            } // a NUL in text is dropped, as the tree does
            ++i;
            break;
        }
        case State::Rcdata:
        case State::Rawtext: {
            // Rawtext does not stop at an ampersand, so the reference branch below is reached from
            // Rcdata only. Unlike in Data, a NUL here is not dropped but replaced.
            const bool rcdata = m_state == State::Rcdata;
            const std::size_t end = rcdata ? ByteScan::FindAny(p, i, n, "<&\0", kDataStops)
                                           : ByteScan::FindAny(p, i, n, "<\0", kRawStops);
            if (end > i)
                Emit(std::string_view(p + i, end - i));
            i = end;
            if (i == n)
                break;
            if (p[i] == '<') {
                // RawLessThan and the end tag states after it serve both kinds of text and go back
                // through this.
                m_returnState = m_state;
                m_state = State::RawLessThan;
            } else if (p[i] == '&') {
                m_returnState = m_state;
                m_state = State::CharacterReference;
            } else {
                Emit(kReplacement);
            }
            ++i;
            break;
        }
        case State::ScriptData: {
            const std::size_t end = ByteScan::FindAny(p, i, n, "<\0", kRawStops);
            if (end > i)
                Emit(std::string_view(p + i, end - i));
            i = end;
            if (i == n)
                break;
            if (p[i] == '<')
                m_state = State::ScriptLessThan;
            else
                Emit(kReplacement);
            ++i;
            break;
        }
        // No branch leaves this state: tags and references are text until Finish.
        case State::Plaintext: {
            const void* nul = std::memchr(p + i, 0, n - i);
            const std::size_t end =
                nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : n;
            if (end > i)
                Emit(std::string_view(p + i, end - i));
            i = end;
            if (i < n) {
                Emit(kReplacement);
                ++i;
            }
            break;
        }
        case State::TagOpen:
            if (c == '!') {
                // MarkupDeclarationOpen gathers its characters in m_temp and relies on finding it
                // empty.
                m_temp.clear();
                m_state = State::MarkupDeclarationOpen;
                ++i;
            } else if (c == '/') {
                m_state = State::EndTagOpen;
                ++i;
            } else if (IsAlpha(c)) {
                BeginTag(false);
                m_state = State::TagName;
            } else if (c == '?') {
                m_state = State::BogusComment;
            } else {
                // The sign was text after all, as in a < b; the byte after it is read again as
                // Data.
                Emit("<");
                m_state = State::Data;
            }
            break;
        case State::EndTagOpen:
            if (IsAlpha(c)) {
                BeginTag(true);
                m_state = State::TagName;
            } else if (c == '>') {
                // An end tag without a name gives neither a tag nor text.
                m_state = State::Data;
                ++i;
            } else {
                m_state = State::BogusComment;
            }
            break;
        case State::TagName: {
            // Bytes that need no change are added as a run. The stop after it is handled by
            // itself, so DIV takes three turns, one per capital.
            std::size_t end = Run(kTagNameStops, p, i, n);
            for (; i < end; ++i)
                AddNameChar(p[i]);
            if (i == n)
                break;
            const char stop = p[i++];
            if (IsSpace(stop))
                m_state = State::BeforeAttributeName;
            else if (stop == '/')
                m_state = State::SelfClosingStartTag;
            else if (stop == '>')
                EmitTag();
            else if (stop == '\0')
                for (const char r : std::string_view(kReplacement))
                    AddNameChar(r);
            else
                AddNameChar(Lower(stop));
            break;
        }
        case State::RawLessThan:
            if (c == '/') {
                m_temp.clear();
                m_state = State::RawEndTagOpen;
                ++i;
            } else {
                Emit("<");
                m_state = m_returnState;
            }
            break;
        case State::RawEndTagOpen:
            if (IsAlpha(c)) {
                BeginTag(true);
                m_state = State::RawEndTagName;
            } else {
                Emit("</");
                m_state = m_returnState;
            }
            break;
        case State::RawEndTagName:
            // Letters are taken only up to the length of the element's own name, which also bounds
            // m_temp. Inside title, with 5 letters, the s of titles is the sixth: no branch
            // accepts it, and the attempt becomes text.
            if (IsAlpha(c) && m_nameLength < m_lastStartLength) {
                AddNameChar(Lower(c));
                m_temp.push_back(c);
                ++i;
            } else if (IsSpace(c) && AppropriateEndTag()) {
                // From here the end tag is read like a start tag, attributes included; EmitTag
                // does not pass their flags on.
                m_state = State::BeforeAttributeName;
                ++i;
            } else if (c == '/' && AppropriateEndTag()) {
                m_state = State::SelfClosingStartTag;
                ++i;
            } else if (c == '>' && AppropriateEndTag()) {
                ++i;
                EmitTag();
            } else {
                FlushEndTagAttempt();
            }
            break;
        case State::ScriptLessThan:
            if (c == '/') {
                m_temp.clear();
                // Set here because ScriptData does not set it; the escaped states set
                // ScriptEscaped instead, so a failed end tag goes back to the right one.
                m_returnState = State::ScriptData;
                m_state = State::RawEndTagOpen;
                ++i;
            } else if (c == '!') {
                Emit("<!");
                m_state = State::ScriptEscapeStart;
                ++i;
            } else {
                Emit("<");
                m_state = State::ScriptData;
            }
            break;
        case State::ScriptEscapeStart:
        case State::ScriptEscapeStartDash:
            // Two dashes lead straight to ScriptEscapedDashDash, so a greater-than sign right
            // after them already ends the escape. Anything but a dash drops back to plain script.
            if (c == '-') {
                EmitChar(c);
                m_state = m_state == State::ScriptEscapeStart ? State::ScriptEscapeStartDash
                                                              : State::ScriptEscapedDashDash;
                ++i;
            } else {
                m_state = State::ScriptData;
            }
            break;
        case State::ScriptEscaped:
        case State::ScriptEscapedDash:
        case State::ScriptEscapedDashDash:
            if (c == '-') {
                EmitChar(c);
                // Further dashes stay in the last state, so three dashes and a greater-than sign
                // end the escape as two do.
                m_state = m_state == State::ScriptEscaped ? State::ScriptEscapedDash
                                                          : State::ScriptEscapedDashDash;
            } else if (c == '<') {
                // The sign is not given out yet, since it may begin the end tag that closes the
                // element; the next state emits it once that is ruled out.
                m_state = State::ScriptEscapedLessThan;
            } else if (c == '>' && m_state == State::ScriptEscapedDashDash) {
                EmitChar(c);
                m_state = State::ScriptData;
            } else {
                if (c == '\0')
                    Emit(kReplacement);
                else
                    EmitChar(c);
                m_state = State::ScriptEscaped;
            }
            ++i;
            break;
        case State::ScriptEscapedLessThan:
            if (c == '/') {
                m_temp.clear();
                m_returnState = State::ScriptEscaped;
                m_state = State::RawEndTagOpen;
                ++i;
            } else if (IsAlpha(c)) {
                // Gathers the word after the sign. The letter itself is left for
                // ScriptDoubleEscapeStart, which both emits and collects it.
                m_temp.clear();
                Emit("<");
                m_state = State::ScriptDoubleEscapeStart;
            } else {
                Emit("<");
                m_state = State::ScriptEscaped;
            }
            break;
        case State::ScriptDoubleEscapeStart:
        case State::ScriptDoubleEscapeEnd: {
            // The two states mirror each other: a start of script inside the escape leads one
            // level deeper, and its end leads back up to ScriptEscaped without closing the
            // element. Any other word leaves the level as it was.
            const bool start = m_state == State::ScriptDoubleEscapeStart;
            if (IsSpace(c) || c == '/' || c == '>') {
                const bool script = m_temp == "script";
                m_state = start ? (script ? State::ScriptDoubleEscaped : State::ScriptEscaped)
                                : (script ? State::ScriptEscaped : State::ScriptDoubleEscaped);
                EmitChar(c);
                ++i;
            } else if (IsAlpha(c)) {
                // Keeps m_temp at no more than 7 characters however long the word is. An eighth
                // letter sets it to a dash, and as letters are only appended after that, it can
                // never equal script again.
                if (m_temp.size() < 7)
                    m_temp.push_back(Lower(c));
                else
                    m_temp = "-"; // too long to be "script"
                EmitChar(c);
                ++i;
            } else {
                // A digit or other sign ends the word without a match; it is read again by the
                // state gone back to.
                m_state = start ? State::ScriptEscaped : State::ScriptDoubleEscaped;
            }
            break;
        }
        case State::ScriptDoubleEscaped:
        case State::ScriptDoubleEscapedDash:
        case State::ScriptDoubleEscapedDashDash:
            if (c == '-') {
                m_state = m_state == State::ScriptDoubleEscaped
                              ? State::ScriptDoubleEscapedDash
                              : State::ScriptDoubleEscapedDashDash;
                EmitChar(c);
            } else if (c == '<') {
                // Emitted at once, unlike in ScriptEscaped: no tag can begin at this depth, so
                // Finish has nothing to give out for this state.
                m_state = State::ScriptDoubleEscapedLessThan;
                EmitChar(c);
            } else if (c == '>' && m_state == State::ScriptDoubleEscapedDashDash) {
                m_state = State::ScriptData;
                EmitChar(c);
            } else {
                m_state = State::ScriptDoubleEscaped;
                if (c == '\0')
                    Emit(kReplacement);
                else
                    EmitChar(c);
            }
            ++i;
            break;
        case State::ScriptDoubleEscapedLessThan:
            if (c == '/') {
                m_temp.clear();
                m_state = State::ScriptDoubleEscapeEnd;
                EmitChar(c);
                ++i;
            } else {
                m_state = State::ScriptDoubleEscaped;
            }
            break;
        case State::BeforeAttributeName:
            if (IsSpace(c)) {
                ++i;
            } else if (c == '/' || c == '>') {
                m_state = State::AfterAttributeName;
            } else if (c == '=') {
                // An equals sign with no name before it starts a name. Left to AttributeName, it
                // would end an empty name and turn what follows into a value.
                BeginAttribute();
                AddAttributeChar(c);
                m_state = State::AttributeName;
                ++i;
            } else {
                BeginAttribute();
                m_state = State::AttributeName;
            }
            break;
        case State::AttributeName:
            // The test on `c` comes first because a run from a stop byte would be empty and i
            // would not move.
            if (!kAttributeNameStops[static_cast<unsigned char>(c)]) {
                const std::size_t end = Run(kAttributeNameStops, p, i, n);
                for (; i < end; ++i)
                    AddAttributeChar(p[i]);
                break;
            }
            if (IsSpace(c) || c == '/' || c == '>') {
                // The byte is not consumed: AfterAttributeName decides whether it ends the tag,
                // starts another name or marks a self-closing tag.
                EndAttributeName();
                m_state = State::AfterAttributeName;
            } else if (c == '=') {
                EndAttributeName();
                m_state = State::BeforeAttributeValue;
                ++i;
            } else {
                AddAttributeChar(Lower(c));
                ++i;
            }
            break;
        case State::AfterAttributeName:
            if (IsSpace(c)) {
                ++i;
            } else if (c == '/') {
                m_state = State::SelfClosingStartTag;
                ++i;
            } else if (c == '=') {
                // Reached when spaces stand between the name and the equals sign. The name was
                // already judged when the space came.
                m_state = State::BeforeAttributeValue;
                ++i;
            } else if (c == '>') {
                ++i;
                EmitTag();
            } else {
                BeginAttribute();
                m_state = State::AttributeName;
            }
            break;
        case State::BeforeAttributeValue:
            if (IsSpace(c)) {
                ++i;
            } else if (c == '"') {
                m_state = State::AttributeValueDoubleQuoted;
                ++i;
            } else if (c == '\'') {
                m_state = State::AttributeValueSingleQuoted;
                ++i;
            } else if (c == '>') {
                // A tag may end right after the equals sign; the attribute then simply has no
                // value.
                ++i;
                EmitTag();
            } else {
                m_state = State::AttributeValueUnquoted;
            }
            break;
        case State::AttributeValueDoubleQuoted:
        case State::AttributeValueSingleQuoted: {
            // The state itself remembers which quote is open, also from one block to the next. The
            // value is skipped, not kept, and a greater-than sign inside it does not end the tag.
            const char quote = m_state == State::AttributeValueDoubleQuoted ? '"' : '\'';
            const void* at = std::memchr(p + i, quote, n - i);
            if (!at) {
                i = n;
            } else {
                i = static_cast<std::size_t>(static_cast<const char*>(at) - p) + 1;
                m_state = State::AfterAttributeValueQuoted;
            }
            break;
        }
        case State::AttributeValueUnquoted:
            // A slash is no stop, so one that directly follows an unquoted value belongs to the
            // value and does not make the tag self-closing.
            if (!kUnquotedValueStops[static_cast<unsigned char>(c)]) {
                i = Run(kUnquotedValueStops, p, i, n);
                break;
            }
            if (IsSpace(c))
                m_state = State::BeforeAttributeName;
            else if (c == '>') {
                ++i;
                EmitTag();
                break;
            }
            // Passes a space, or a NUL, which leaves the state as it is and counts as part of the
            // value.
            ++i;
            break;
        case State::AfterAttributeValueQuoted:
            if (IsSpace(c)) {
                m_state = State::BeforeAttributeName;
                ++i;
            } else if (c == '/') {
                m_state = State::SelfClosingStartTag;
                ++i;
            } else if (c == '>') {
                ++i;
                EmitTag();
            } else {
                // No space is needed after a closing quote: the next name may start at once, with
                // this byte.
                m_state = State::BeforeAttributeName;
            }
            break;
        case State::SelfClosingStartTag:
            if (c == '>') {
                m_selfClosing = true;
                ++i;
                EmitTag();
            } else {
                // A slash that is not directly followed by the end of the tag means nothing.
                m_state = State::BeforeAttributeName;
            }
            break;
        case State::BogusComment:
        case State::Doctype: {
            // Every doctype state ends at the first '>', as a bogus comment does.
            const void* at = std::memchr(p + i, '>', n - i);
            if (!at) {
                i = n;
            } else {
                i = static_cast<std::size_t>(static_cast<const char*>(at) - p) + 1;
                m_state = State::Data;
            }
            break;
        }
        case State::MarkupDeclarationOpen: {
            // The characters are gathered because a block may end in the middle of the keyword.
            // The byte is added before it is accepted; only the last line of this case consumes
            // it.
            m_temp.push_back(c);
            const std::string_view seen = m_temp;
            std::string lower(seen);
            std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
            // A CDATA section exists only where the sink reports foreign content, and only in
            // capitals, while doctype matches in either case. Elsewhere the opening bracket
            // already makes it a bogus comment.
            const bool cdata = m_sink.InForeignContent();
            if (seen == "--") {
                m_state = State::CommentStart;
            } else if (lower == "doctype") {
                m_state = State::Doctype;
            } else if (cdata && seen == "[CDATA[") {
                m_state = State::CdataSection;
            } else if (!std::string_view("--").starts_with(seen) &&
                       !std::string_view("doctype").starts_with(lower) &&
                       !(cdata && std::string_view("[CDATA[").starts_with(seen))) {
                m_state = State::BogusComment; // which reads this character again
                // Not consuming matters for a greater-than sign, which must end the bogus comment
                // at once. The characters gathered before it are dropped with the comment.
                break;
            }
            ++i;
            break;
        }
        case State::CommentStart:
        case State::CommentStartDash:
            if (c == '-') {
                // A greater-than sign right after the opening, or after one more dash, closes the
                // comment; a second dash counts as the start of its end.
                m_state =
                    m_state == State::CommentStart ? State::CommentStartDash : State::CommentEnd;
                ++i;
            } else if (c == '>') {
                m_state = State::Data;
                ++i;
            } else {
                m_state = State::Comment;
            }
            break;
        case State::Comment: {
            const void* at = std::memchr(p + i, '-', n - i);
            if (!at) {
                i = n;
            } else {
                i = static_cast<std::size_t>(static_cast<const char*>(at) - p) + 1;
                m_state = State::CommentEndDash;
            }
            break;
        }
        case State::CommentEndDash:
            if (c == '-') {
                m_state = State::CommentEnd;
                ++i;
            } else {
                // A single dash is part of the comment. The byte is read again, though it cannot
                // be a dash itself here.
                m_state = State::Comment;
            }
            break;
        case State::CommentEnd:
            if (c == '>') {
                m_state = State::Data;
                ++i;
            } else if (c == '!') {
                m_state = State::CommentEndBang;
                ++i;
            } else if (c == '-') {
                // Extra dashes keep the comment ready to end, so any number of them from two up
                // may stand before the greater-than sign.
                ++i;
            } else {
                m_state = State::Comment;
            }
            break;
        case State::CommentEndBang:
            if (c == '-') {
                // After two dashes and an exclamation mark, a dash may begin a new ending, so the
                // count restarts at one.
                m_state = State::CommentEndDash;
                ++i;
            } else if (c == '>') {
                m_state = State::Data;
                ++i;
            } else {
                m_state = State::Comment;
            }
            break;
        case State::CdataSection: {
            const void* at = std::memchr(p + i, ']', n - i);
            // Everything up to a bracket is text as it stands; tags and references are not looked
            // for. The bracket is held back, as it may begin the section's end.
            const std::size_t end =
                at ? static_cast<std::size_t>(static_cast<const char*>(at) - p) : n;
            if (end > i)
                Emit(std::string_view(p + i, end - i));
            i = end;
            if (i < n) {
                m_state = State::CdataSectionBracket;
                ++i;
            }
            break;
        }
        case State::CdataSectionBracket:
            if (c == ']') {
                m_state = State::CdataSectionEnd;
                ++i;
            } else {
                Emit("]");
                m_state = State::CdataSection;
            }
            break;
        case State::CdataSectionEnd:
            if (c == ']') {
                // Of three brackets in a row only the last two can belong to the end, so the first
                // is given out and two stay pending.
                Emit("]");
                ++i;
            } else if (c == '>') {
                m_state = State::Data;
                ++i;
            } else {
                Emit("]]");
                m_state = State::CdataSection;
            }
            break;
        case State::CharacterReference:
            if (IsAlnum(c)) {
                // The matcher has to start afresh for each reference. `c` is not consumed, so that
                // NamedCharacterReference passes it to Add as the first character of the name.
                m_reference.Reset();
                m_temp = "&";
                m_state = State::NamedCharacterReference;
            } else if (c == '#') {
                m_temp = "&#";
                m_state = State::NumericCharacterReference;
                ++i;
            } else {
                Emit("&");
                m_state = m_returnState;
            }
            break;
        case State::NamedCharacterReference:
            if (m_reference.Add(c)) {
                // m_temp keeps what the matcher has taken, so that EndNamedReference can give back
                // the part no name covers.
                m_temp.push_back(c);
                ++i;
            } else {
                EndNamedReference();
            }
            break;
        case State::NumericCharacterReference:
            // Zeroed here for both number bases, before the first digit is read.
            m_code = 0;
            if (c == 'x' || c == 'X') {
                m_temp.push_back(c);
                m_state = State::HexadecimalStart;
                ++i;
            } else {
                m_state = State::DecimalStart;
            }
            break;
        case State::HexadecimalStart:
        case State::DecimalStart: {
            const bool hex = m_state == State::HexadecimalStart;
            // At least one digit is required. An x followed by a semicolon gives back the
            // ampersand, the number sign and the x as text, and the semicolon is then read as text
            // too.
            if (hex ? HexValue(c) >= 0 : IsDigit(c)) {
                m_state = hex ? State::Hexadecimal : State::Decimal;
            } else {
                Emit(m_temp);
                m_state = m_returnState;
            }
            break;
        }
        case State::Hexadecimal:
        case State::Decimal: {
            const bool hex = m_state == State::Hexadecimal;
            const int digit = hex ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
            if (digit >= 0) {
                // The cap keeps a long row of digits from wrapping round to a valid character:
                // 0x110000 * 16 + 15 still fits 32 bits, and anything capped stays invalid.
                // Decimal 65 goes 6, then 6 * 10 + 5, which is A.
                m_code = std::min<std::uint32_t>(
                    m_code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
                ++i;
            } else {
                // The semicolon is optional: if present it belongs to the reference, while any
                // other byte is read again as text.
                if (c == ';')
                    ++i;
                EndNumericReference();
            }
            break;
        }
        }
    }
}

// Gives out, as text, what the states had held back when the page ended. Call it once after the
// last Feed; without it a page ending in an ampersand would lose that character.
void HtmlTokenizer::Finish() {
    switch (m_state) {
    case State::TagOpen:
    case State::RawLessThan:
    case State::ScriptLessThan:
    case State::ScriptEscapedLessThan:
        Emit("<");
        break;
    case State::EndTagOpen:
    case State::RawEndTagOpen:
        Emit("</");
        break;
    case State::RawEndTagName:
        FlushEndTagAttempt();
        break;
    case State::CdataSectionBracket:
        Emit("]");
        break;
    case State::CdataSectionEnd:
        Emit("]]");
        break;
    case State::CharacterReference:
        Emit("&");
        break;
    case State::NamedCharacterReference:
        // A name still being matched counts as far as it got, just as if a character that fits no
        // name had followed.
        EndNamedReference();
        break;
    case State::NumericCharacterReference:
    case State::HexadecimalStart:
    case State::DecimalStart:
        Emit(m_temp);
        break;
    case State::Hexadecimal:
    case State::Decimal:
        EndNumericReference();
        break;
    default:
        // Text states have nothing pending. An unfinished tag, comment, doctype or markup
        // declaration is dropped without reaching the sink.
        break;
    }
    // Overrides the return state that the helpers above may have set.
    m_state = State::Data;
    m_textState = TextState::Data;
}

// SPDX-License-Identifier: Apache-2.0
#include "engine/charset/EncodingLabels.h"

#include <array>

namespace EncodingLabels {

namespace {

// Turns a charset label into one of 40 constant encodings by scanning a label table from top to
// bottom. Several labels can hold the same index, so they lead to the same element of kEncodings.
// Find and the named accessors hand out that element itself, which lets IsUtf8 and IsUtf16 compare
// addresses instead of names. The tables are constant and static, so results stay valid for the
// whole run and need no lock or release.
struct Entry {
    // Must be written in lower case: EqualsLower folds only the text it is given, so a capital
    // letter here would never match.
    std::string_view label;
    // Must lie between 0 and 39, since Find indexes with it unchecked. An encoding inserted in the
    // middle of kEncodings shifts the number of every later one, and these rows must follow.
    int encoding; // index into kEncodings
};

// The encodings, in the order of the labels' table below.
constexpr std::array<Encoding, 40> kEncodings = {{
    {"UTF-8", nullptr},
    {"IBM866", "IBM866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"}, // the same bytes; only the direction of display differs
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-RU"}, // browsers' KOI8-U holds the Belarusian letters of KOI8-RU
    {"macintosh", "MACINTOSH"},
    {"windows-874", "CP874"},
    {"windows-1250", "CP1250"},
    {"windows-1251", "CP1251"},
    {"windows-1252", "CP1252"},
    {"windows-1253", "CP1253"},
    {"windows-1254", "CP1254"},
    {"windows-1255", "CP1255"},
    {"windows-1256", "CP1256"},
    {"windows-1257", "CP1257"},
    {"windows-1258", "CP1258"},
    {"x-mac-cyrillic", "MAC-CYRILLIC"},
    {"GBK", "GB18030"}, // browsers decode GBK as its superset
    {"gb18030", "GB18030"},
    {"Big5", "BIG5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "CP932"},
    {"EUC-KR", "CP949"},
    {"replacement", nullptr},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
    {"x-user-defined", nullptr},
}};

// Positions in kEncodings repeated by hand, so they must move together with that array. For
// example, "replacement" stands at 36, which puts UTF-16BE at 37 and UTF-16LE at 38.
enum : int {
    kUtf8 = 0,
    kWindows1252 = 21,
    kUtf16Be = 37,
    kUtf16Le = 38,
};

// Every label, in lower case, with its encoding.
constexpr Entry kLabels[] = {
    {"unicode-1-1-utf-8", 0},
    {"unicode11utf8", 0},
    {"unicode20utf8", 0},
    {"utf-8", 0},
    {"utf8", 0},
    {"x-unicode20utf8", 0},
    {"866", 1},
    {"cp866", 1},
    {"csibm866", 1},
    {"ibm866", 1},
    {"csisolatin2", 2},
    {"iso-8859-2", 2},
    {"iso-ir-101", 2},
    {"iso8859-2", 2},
    {"iso88592", 2},
    {"iso_8859-2", 2},
    {"iso_8859-2:1987", 2},
    {"l2", 2},
    {"latin2", 2},
    {"csisolatin3", 3},
    {"iso-8859-3", 3},
    {"iso-ir-109", 3},
    {"iso8859-3", 3},
    {"iso88593", 3},
    {"iso_8859-3", 3},
    {"iso_8859-3:1988", 3},
    {"l3", 3},
    {"latin3", 3},
    {"csisolatin4", 4},
    {"iso-8859-4", 4},
    {"iso-ir-110", 4},
    {"iso8859-4", 4},
    {"iso88594", 4},
    {"iso_8859-4", 4},
    {"iso_8859-4:1988", 4},
    {"l4", 4},
    {"latin4", 4},
    {"csisolatincyrillic", 5},
    {"cyrillic", 5},
    {"iso-8859-5", 5},
    {"iso-ir-144", 5},
    {"iso8859-5", 5},
    {"iso88595", 5},
    {"iso_8859-5", 5},
    {"iso_8859-5:1988", 5},
    {"arabic", 6},
    {"asmo-708", 6},
    {"csiso88596e", 6},
    {"csiso88596i", 6},
    {"csisolatinarabic", 6},
    {"ecma-114", 6},
    {"iso-8859-6", 6},
    {"iso-8859-6-e", 6},
    {"iso-8859-6-i", 6},
    {"iso-ir-127", 6},
    {"iso8859-6", 6},
    {"iso88596", 6},
    {"iso_8859-6", 6},
    {"iso_8859-6:1987", 6},
    {"csisolatingreek", 7},
    {"ecma-118", 7},
    {"elot_928", 7},
    {"greek", 7},
    {"greek8", 7},
    {"iso-8859-7", 7},
    {"iso-ir-126", 7},
    {"iso8859-7", 7},
    {"iso88597", 7},
    {"iso_8859-7", 7},
    {"iso_8859-7:1987", 7},
    {"sun_eu_greek", 7},
    {"csiso88598e", 8},
    {"csisolatinhebrew", 8},
    {"hebrew", 8},
    {"iso-8859-8", 8},
    {"iso-8859-8-e", 8},
    {"iso-ir-138", 8},
    {"iso8859-8", 8},
    {"iso88598", 8},
    {"iso_8859-8", 8},
    {"iso_8859-8:1988", 8},
    {"visual", 8},
    {"csiso88598i", 9},
    {"iso-8859-8-i", 9},
    {"logical", 9},
    {"csisolatin6", 10},
    {"iso-8859-10", 10},
    {"iso-ir-157", 10},
    {"iso8859-10", 10},
    {"iso885910", 10},
    {"l6", 10},
    {"latin6", 10},
    {"iso-8859-13", 11},
    {"iso8859-13", 11},
    {"iso885913", 11},
    {"iso-8859-14", 12},
    {"iso8859-14", 12},
    {"iso885914", 12},
    {"csisolatin9", 13},
    {"iso-8859-15", 13},
    {"iso8859-15", 13},
    {"iso885915", 13},
    {"iso_8859-15", 13},
    {"l9", 13},
    {"iso-8859-16", 14},
    {"cskoi8r", 15},
    {"koi", 15},
    {"koi8", 15},
    {"koi8-r", 15},
    {"koi8_r", 15},
    {"koi8-ru", 16},
    {"koi8-u", 16},
    {"csmacintosh", 17},
    {"mac", 17},
    {"macintosh", 17},
    {"x-mac-roman", 17},
    {"dos-874", 18},
    {"iso-8859-11", 18},
    {"iso8859-11", 18},
    {"iso885911", 18},
    {"tis-620", 18},
    {"windows-874", 18},
    {"cp1250", 19},
    {"windows-1250", 19},
    {"x-cp1250", 19},
    {"cp1251", 20},
    {"windows-1251", 20},
    {"x-cp1251", 20},
    {"ansi_x3.4-1968", 21},
    {"ascii", 21},
    {"cp1252", 21},
    {"cp819", 21},
    {"csisolatin1", 21},
    {"ibm819", 21},
    {"iso-8859-1", 21},
    {"iso-ir-100", 21},
    {"iso8859-1", 21},
    {"iso88591", 21},
    {"iso_8859-1", 21},
    {"iso_8859-1:1987", 21},
    {"l1", 21},
    {"latin1", 21},
    {"us-ascii", 21},
    {"windows-1252", 21},
    {"x-cp1252", 21},
    {"cp1253", 22},
    {"windows-1253", 22},
    {"x-cp1253", 22},
    {"cp1254", 23},
    {"csisolatin5", 23},
    {"iso-8859-9", 23},
    {"iso-ir-148", 23},
    {"iso8859-9", 23},
    {"iso88599", 23},
    {"iso_8859-9", 23},
    {"iso_8859-9:1989", 23},
    {"l5", 23},
    {"latin5", 23},
    {"windows-1254", 23},
    {"x-cp1254", 23},
    {"cp1255", 24},
    {"windows-1255", 24},
    {"x-cp1255", 24},
    {"cp1256", 25},
    {"windows-1256", 25},
    {"x-cp1256", 25},
    {"cp1257", 26},
    {"windows-1257", 26},
    {"x-cp1257", 26},
    {"cp1258", 27},
    {"windows-1258", 27},
    {"x-cp1258", 27},
    {"x-mac-cyrillic", 28},
    {"x-mac-ukrainian", 28},
    {"chinese", 29},
    {"csgb2312", 29},
    {"csiso58gb231280", 29},
    {"gb2312", 29},
    {"gb_2312", 29},
    {"gb_2312-80", 29},
    {"gbk", 29},
    {"iso-ir-58", 29},
    {"x-gbk", 29},
    {"gb18030", 30},
    {"big5", 31},
    {"big5-hkscs", 31},
    {"cn-big5", 31},
    {"csbig5", 31},
    {"x-x-big5", 31},
    {"cseucpkdfmtjapanese", 32},
    {"euc-jp", 32},
    {"x-euc-jp", 32},
    {"csiso2022jp", 33},
    {"iso-2022-jp", 33},
    {"csshiftjis", 34},
    {"ms932", 34},
    {"ms_kanji", 34},
    {"shift-jis", 34},
    {"shift_jis", 34},
    {"sjis", 34},
    {"windows-31j", 34},
    {"x-sjis", 34},
    {"cseuckr", 35},
    {"csksc56011987", 35},
    {"euc-kr", 35},
    {"iso-ir-149", 35},
    {"korean", 35},
    {"ks_c_5601-1987", 35},
    {"ks_c_5601-1989", 35},
    {"ksc5601", 35},
    {"ksc_5601", 35},
    {"windows-949", 35},
    {"csiso2022kr", 36},
    {"hz-gb-2312", 36},
    {"iso-2022-cn", 36},
    {"iso-2022-cn-ext", 36},
    {"iso-2022-kr", 36},
    {"replacement", 36},
    {"unicodefffe", 37},
    {"utf-16be", 37},
    {"csunicode", 38},
    {"iso-10646-ucs-2", 38},
    {"ucs-2", 38},
    {"unicode", 38},
    {"unicodefeff", 38},
    {"utf-16", 38},
    {"utf-16le", 38},
    {"x-user-defined", 39},
};

// Tests five ASCII characters directly, so the result does not depend on the locale. Vertical tab
// is not among them, unlike with std::isspace.
bool IsLabelSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The arguments are not interchangeable: only `text` is folded. "Latin1" against "latin1" matches,
// but with the two swapped the capital L would differ.
bool EqualsLower(std::string_view text, std::string_view lower) {
    // Equal lengths make the loop's index valid for both views, and keep a mere prefix such as
    // "utf-1" from matching "utf-16".
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only A to Z are folded; a byte outside ASCII stays as it is and so cannot equal a
        // character of the table's labels.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    // Two empty views would also get here, but no label in the table is empty, so an empty label
    // still finds nothing.
    return true;
}

} // namespace

// For " Latin1\n" the trimming leaves "Latin1", which matches the row "latin1" with index 21, and
// the result points to windows-1252. The encoding's own name can therefore differ from the label
// that was asked for.
const Encoding* Find(std::string_view label) {
    // The test for empty must come first: front() on an empty view is undefined, and a label made
    // only of white space shrinks to nothing here.
    while (!label.empty() && IsLabelSpace(label.front()))
        label.remove_prefix(1);
    // Only the view shrinks, the caller's text is untouched. White space inside a label stays, so
    // "utf 8" matches no row.
    while (!label.empty() && IsLabelSpace(label.back()))
        label.remove_suffix(1);
    // The first matching row wins, so a label entered twice with different indexes would silently
    // use the upper one.
    for (const Entry& entry : kLabels) {
        if (EqualsLower(label, entry.label))
            return &kEncodings[static_cast<std::size_t>(entry.encoding)];
    }
    // Also the result for an empty label, which is what PageCharset passes when no charset was
    // declared; callers must test for it.
    return nullptr;
}

// PageCharset keeps the address of this function and of the two UTF-16 ones in its table of byte
// order marks, so their signatures must stay alike.
const Encoding& Utf8() {
    return kEncodings[kUtf8];
}
const Encoding& Utf16Be() {
    return kEncodings[kUtf16Be];
}
const Encoding& Utf16Le() {
    return kEncodings[kUtf16Le];
}
// Decide falls back to this encoding when a <meta> names x-user-defined.
const Encoding& Windows1252() {
    return kEncodings[kWindows1252];
}

// Compares identity, not content: a copy of the UTF-8 entry would give false, so pass on the
// reference or pointer that came from this namespace.
bool IsUtf8(const Encoding& encoding) {
    return &encoding == &Utf8();
}
// True for either byte order. It too needs the table's own element, which Decide has from Find
// when it replaces a UTF-16 <meta> by UTF-8.
bool IsUtf16(const Encoding& encoding) {
    return &encoding == &Utf16Be() || &encoding == &Utf16Le();
}

} // namespace EncodingLabels

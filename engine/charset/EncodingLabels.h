// SPDX-License-Identifier: Apache-2.0
#pragma once
// The character encodings a page may be in and the labels that name them, as browsers read
// them: "iso-8859-1", "latin1" and "us-ascii" all name windows-1252, "utf-16" names UTF-16LE,
// and a label outside the table names nothing (the page is then read as if it had none). Used
// by PageCharset and CharsetConverter; a constant table, safe on any thread.

#include <string_view>

namespace EncodingLabels {

struct Encoding {
    std::string_view name; // the encoding's own name, as "windows-1252"
    // What iconv calls it; nullptr for UTF-8 (taken as it is) and for the two encodings that
    // the converter decodes itself, x-user-defined and replacement.
    const char* iconvName;
};

// The encoding that `label` names: white space around it is ignored, and ASCII case; nullptr
// when the label names none.
const Encoding* Find(std::string_view label);

const Encoding& Utf8();
const Encoding& Utf16Be();
const Encoding& Utf16Le();
const Encoding& Windows1252();

bool IsUtf8(const Encoding& encoding);
bool IsUtf16(const Encoding& encoding);

} // namespace EncodingLabels

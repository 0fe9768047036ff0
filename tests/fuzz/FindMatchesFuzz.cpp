// SPDX-License-Identifier: Apache-2.0
// Fuzzes FindMatches against the plain reference matcher of the engine tests: for the same
// words, page lines, site and audible switch, over two downloads of one run, both must give the
// same result, the same number of beeps and the same match records (as the document keeps them,
// cut to 1000 bytes on a character boundary).
#include "core/Utf8.h"
#include "core/WexDoc.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/ReferenceMatcher.h"

#include <vector>

namespace {

std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t lf = text.find('\n');
        parts.emplace_back(text.substr(0, lf));
        if (lf == std::string_view::npos)
            return parts;
        text.remove_prefix(lf + 1);
    }
}

std::string Stored(std::string record) {
    if (record.size() > CWexDoc::kMaxMatchLength)
        record.resize(utf8::SafeCutPosition(record, CWexDoc::kMaxMatchLength));
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int site = input.Byte() % 22; // the last two lie past the table
    const bool audible = (input.Byte() & 1) != 0;
    const std::size_t wordCount = 1 + input.Byte() % 8;
    std::vector<std::string> parts = Split(input.Rest());
    std::vector<std::string> words;
    while (words.size() < wordCount && !parts.empty()) {
        words.push_back(parts.front());
        parts.erase(parts.begin());
    }
    const std::vector<std::string>& lines = parts;

    CWexDoc doc;
    for (const std::string& word : words)
        doc.AddWord(word);
    doc.SetAudibleAlert(audible ? 1 : 0);
    CPageText pageText;
    ReportedOncePerRun reported;
    ReferenceMatcher reference;
    const std::string address = "http://example.org/page";

    std::vector<std::string> expectedRecords;
    for (int download = 0; download < 2; ++download) {
        doc.SetSiteIndex(site);
        pageText.RemoveAllLines();
        for (const std::string& line : lines)
            pageText.AddLine(line);
        int beeps = 0;
        RecordSink sink(doc, address, reported);
        const int result = pageText.FindMatches(doc, sink, [&beeps] { ++beeps; });
        const ReferenceOutcome expected =
            reference.FindMatches(lines, words, site, address, audible);
        FUZZ_CHECK(result == expected.result);
        FUZZ_CHECK(beeps == expected.beeps);
        for (const std::string& record : expected.records)
            expectedRecords.push_back(Stored(record));
        FUZZ_CHECK(doc.GetMatchCount() == static_cast<int>(expectedRecords.size()));
        for (int i = 0; i < doc.GetMatchCount(); ++i)
            FUZZ_CHECK(doc.GetMatch(i) == expectedRecords[static_cast<std::size_t>(i)]);
    }
    return 0;
}

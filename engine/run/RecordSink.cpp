// SPDX-License-Identifier: Apache-2.0
#include "engine/run/RecordSink.h"

#include "core/WexDoc.h"
#include "engine/match/MatchRecord.h"
#include "engine/run/ReportedOncePerRun.h"

#include <utility>

RecordSink::RecordSink(CWexDoc& doc, std::string address, ReportedOncePerRun& reported)
    : m_doc(doc), m_address(std::move(address)), m_reported(reported) {}

bool RecordSink::Wants(int site, int word) const {
    return m_reported.CanRecord(site, word);
}

bool RecordSink::Take(const Hit& hit) {
    return m_reported.CanRecord(hit.site, hit.word);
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
    m_added.push_back(std::move(added));
}

std::vector<AddedRecord> RecordSink::TakeAdded() {
    return std::exchange(m_added, {});
}

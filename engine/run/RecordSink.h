// SPDX-License-Identifier: Apache-2.0
#pragma once
// The run's side of one page search: the HitSink that decides which hits become match records,
// makes them in the document, and keeps what it added for the worker to hand to its host. The
// rule is that a word is recorded once per site and run (ReportedOncePerRun, which the run owns
// and which must outlive the sink). Made for one page on the worker's thread.

#include "engine/match/HitSink.h"
#include "engine/run/AddedRecord.h"

#include <string>
#include <vector>

class CWexDoc;
class ReportedOncePerRun;

class RecordSink : public HitSink {
public:
    RecordSink(CWexDoc& doc, std::string address, ReportedOncePerRun& reported);

    bool Wants(int site, int word) const override;
    bool Take(const Hit& hit) override;
    void Record(const Hit& hit, std::string_view work, std::size_t at, std::size_t length) override;

    // The records made since the last call, oldest first.
    std::vector<AddedRecord> TakeAdded();

private:
    CWexDoc& m_doc;
    const std::string m_address;
    ReportedOncePerRun& m_reported;
    std::vector<AddedRecord> m_added;
};

// SPDX-License-Identifier: Apache-2.0
// FindMatches on a synthetic page of 64 MiB: 1, 10 and 100 words, hits rare (one line in ten
// thousand) or common (one line in ten), on a mostly ASCII page, a mostly Cyrillic one and one
// of very short lines, with the fast and the portable scanner. Every iteration is a first download
// of the run, so each word found is also recorded, and every hit asks for a beep.
#include "bench/PageCache.h"
#include "core/WexDoc.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"

#include <benchmark/benchmark.h>

namespace {

// The pages: mostly ASCII, mostly Cyrillic, and lines of 3 to 7 bytes.
enum PageKind { kAscii, kCyrillic, kShortLines };

void BM_FindMatches(benchmark::State& state) {
    SyntheticPageSpec spec;
    spec.wordCount = static_cast<int>(state.range(0));
    spec.hitEvery = static_cast<int>(state.range(1));
    spec.cyrillic = state.range(2) == kCyrillic;
    if (state.range(2) == kShortLines) {
        spec.shortestLine = 3;
        spec.longestLine = 7;
    }
    CachedPage& cached = PageOfShape(spec);
    cached.text.SetScannerChoice(static_cast<CPageText::ScannerChoice>(state.range(3)));
    CWexDoc doc;
    for (const std::string& w : cached.page.words)
        doc.AddWord(w);
    doc.SetAudibleAlert(1);
    std::int64_t beeps = 0;
    const CPageText::BeepRequest beep = [&beeps] { ++beeps; };
    ReportedOncePerRun reported;
    for (auto _ : state) {
        doc.ClearMatches();
        reported.Clear();
        RecordSink sink(doc, "http://127.0.0.1/page", reported);
        benchmark::DoNotOptimize(cached.text.FindMatches(doc, sink, beep));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(cached.bytes) * state.iterations());
    state.counters["hit_lines"] = static_cast<double>(cached.page.hitLines);
    state.counters["records"] = doc.GetMatchCount();
    state.counters["scanner"] = static_cast<double>(cached.text.ScannerInUse());
    state.counters["beeps"] =
        benchmark::Counter(static_cast<double>(beeps), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_FindMatches)
    ->ArgNames({"words", "hit_every", "page", "scanner"})
    ->ArgsProduct({{1, 10, 100}, {10000, 10}, {kAscii, kCyrillic, kShortLines}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

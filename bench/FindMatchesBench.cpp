// SPDX-License-Identifier: Apache-2.0
// FindMatches on a synthetic page of 64 MiB: 1, 10 and 100 words, hits rare (one line in ten
// thousand) or common (one line in ten). Every iteration is a first download of the run, so
// each word found is also recorded, and every hit asks for a beep.
#include "PageCache.h"
#include "WexDoc.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FindMatches(benchmark::State& state) {
    CachedPage& cached =
        PageOfShape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CWexDoc doc;
    for (const std::string& w : cached.page.words)
        doc.AddWord(w);
    doc.SetAudibleAlert(1);
    std::int64_t beeps = 0;
    const CPageText::BeepRequest beep = [&beeps] { ++beeps; };
    for (auto _ : state) {
        doc.ClearMatches();
        cached.text.ClearReported();
        benchmark::DoNotOptimize(cached.text.FindMatches("http://127.0.0.1/page", doc, beep));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(cached.bytes) * state.iterations());
    state.counters["hit_lines"] = static_cast<double>(cached.page.hitLines);
    state.counters["records"] = doc.GetMatchCount();
    state.counters["beeps"] =
        benchmark::Counter(static_cast<double>(beeps), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_FindMatches)
    ->ArgNames({"words", "hit_every"})
    ->ArgsProduct({{1, 10, 100}, {10000, 10}})
    ->Unit(benchmark::kMillisecond);

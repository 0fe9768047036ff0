// FindMatches on a synthetic page of 64 MiB: 1, 10 and 100 words, hits rare (one line in ten
// thousand) or common (one line in ten). Every iteration is a first download of the run, so
// each word found is also recorded.
#include "PageText.h"
#include "SyntheticPage.h"
#include "WexDoc.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

namespace {

struct Prepared {
    SyntheticPage page;
    CPageText text;
};

// Pages are made once per shape and kept for the whole program.
Prepared& PreparedPage(int words, int hitEvery) {
    static std::map<std::pair<int, int>, std::unique_ptr<Prepared>> pages;
    auto& slot = pages[{words, hitEvery}];
    if (!slot) {
        slot = std::make_unique<Prepared>();
        SyntheticPageSpec spec;
        spec.wordCount = words;
        spec.hitEvery = hitEvery;
        slot->page = MakeSyntheticPage(spec);
        std::string_view body = slot->page.body;
        while (!body.empty()) {
            const std::size_t lf = body.find('\n');
            slot->text.AddLine(body.substr(0, lf));
            body.remove_prefix(lf == std::string_view::npos ? body.size() : lf + 1);
        }
        slot->page.body = std::string(); // the page text holds the lines
    }
    return *slot;
}

void BM_FindMatches(benchmark::State& state) {
    const int words = static_cast<int>(state.range(0));
    const int hitEvery = static_cast<int>(state.range(1));
    Prepared& prepared = PreparedPage(words, hitEvery);
    CWexDoc doc;
    for (const std::string& w : prepared.page.words)
        doc.AddWord(w);
    doc.SetAudibleAlert(1);
    std::size_t beeps = 0;
    const CPageText::BeepRequest beep = [&beeps] { ++beeps; };
    int result = 0;
    for (auto _ : state) {
        doc.ClearMatches();
        prepared.text.ClearReported();
        result = prepared.text.FindMatches("http://127.0.0.1/page", doc, beep);
        benchmark::DoNotOptimize(result);
    }
    std::size_t bytes = 0;
    for (int i = 0; i < prepared.text.GetLineCount(); ++i)
        bytes += prepared.text.LineView(i).size() + 1;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["hit_lines"] = static_cast<double>(prepared.page.hitLines);
    state.counters["records"] = doc.GetMatchCount();
    state.counters["beeps"] = static_cast<double>(beeps) /
                              static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

} // namespace

BENCHMARK(BM_FindMatches)
    ->ArgNames({"words", "hit_every"})
    ->ArgsProduct({{1, 10, 100}, {10000, 10}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// SPDX-License-Identifier: Apache-2.0
// What the alert rules and the word options cost the matcher: the synthetic 64 MiB page with 100
// words, hits rare or common, searched as the worker searches a page in source mode (batches of
// lines, one beep a search), again and again in one run, so that each rule is measured as it runs
// once it knows the page. Rules: once, new-lines, appears; options under once: none, every word
// whole, one and ten of the words as patterns.
#include "bench/PageCache.h"
#include "core/WexDoc.h"
#include "engine/match/PageSearch.h"
#include "engine/match/WordRules.h"
#include "engine/run/AlertState.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

enum Options { kNone, kWhole, kOnePattern, kTenPatterns };

void BM_AlertRule(benchmark::State& state) {
    const auto rule = static_cast<AlertRule>(state.range(0));
    const auto options = static_cast<Options>(state.range(1));
    SyntheticPageSpec spec;
    spec.wordCount = 100;
    spec.hitEvery = static_cast<int>(state.range(2));
    CachedPage& cached = PageOfShape(spec);
    CWexDoc doc;
    std::vector<WordOption> wordOptions;
    for (const std::string& w : cached.page.words) {
        const std::size_t n = wordOptions.size();
        WordOption option = WordOption::None;
        if (options == kWhole)
            option = WordOption::Whole;
        else if ((options == kOnePattern && n == 0) || (options == kTenPatterns && n % 10 == 0))
            option = WordOption::Regex;
        // The word itself as the pattern, so that the records stay comparable.
        doc.AddWord(w);
        wordOptions.push_back(option);
    }
    doc.SetAudibleAlert(1);
    std::unique_ptr<WordRules> rules;
    if (options != kNone)
        rules = std::make_unique<WordRules>(
            std::vector<std::string>(doc.Words().begin(), doc.Words().end()), wordOptions);
    if (rules && !rules->Problems().empty()) {
        state.SkipWithError(rules->Problems().front().c_str());
        return;
    }
    ReportedOncePerRun reported;
    AlertState alertState({}); // no file: the state of this run only
    std::int64_t beeps = 0;
    const CPageText::BeepRequest beep = [&beeps] { ++beeps; };
    const std::string_view text = cached.text.Lines().EndedText();
    for (auto _ : state) {
        RecordSink sink(doc, "http://127.0.0.1/page", reported, rule, &alertState);
        PageSearch search(cached.text, doc, sink, beep, {}, PageSearch::Beeps::Once, rules.get());
        for (std::string_view rest = text; !rest.empty();) {
            std::size_t size = std::min(rest.size(), std::size_t{1} << 20);
            const std::size_t lf = rest.find('\n', size - 1);
            size = lf == std::string_view::npos ? rest.size() : lf + 1;
            search.Search(rest.substr(0, size));
            rest.remove_prefix(size);
        }
        sink.Finish(true);
        benchmark::DoNotOptimize(sink.TakeAdded());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(cached.bytes) * state.iterations());
    state.counters["records"] = doc.GetMatchCount();
}

} // namespace

BENCHMARK(BM_AlertRule)
    ->ArgNames({"rule", "options", "hit_every"})
    ->Args({0, kNone, 10000})
    ->Args({1, kNone, 10000})
    ->Args({2, kNone, 10000})
    ->Args({0, kWhole, 10000})
    ->Args({0, kOnePattern, 10000})
    ->Args({0, kTenPatterns, 10000})
    ->Args({0, kNone, 10})
    ->Args({1, kNone, 10})
    ->Args({2, kNone, 10})
    ->Args({0, kWhole, 10})
    ->Args({0, kOnePattern, 10})
    ->Args({0, kTenPatterns, 10})
    ->Unit(benchmark::kMillisecond);

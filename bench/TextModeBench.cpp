// SPDX-License-Identifier: Apache-2.0
// What the text mode costs beside the source mode on the synthetic page of 64 MiB with 100
// words and rare hits: the search of the source lines alone, against the HTML parse that makes
// the text lines plus the search of those; on the page as it is (text lines, no markup) and
// with every line marked up as a paragraph with a bold word, as real pages are.
#include "bench/PageCache.h"
#include "core/WexDoc.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "engine/text/HtmlText.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

enum Mode { kSource, kText };

// The page's lines, each made "<p>…</p>" with its first word in bold when `markup`.
LineStore PageLines(const CPageText& cached, bool markup) {
    LineStore lines;
    for (int i = 0; i < cached.GetLineCount(); ++i) {
        const std::string_view line = cached.LineView(i);
        if (!markup) {
            lines.AddLine(line);
            continue;
        }
        const std::size_t space = line.find(' ');
        std::string marked = "<p><b>";
        marked.append(line.substr(0, space == std::string_view::npos ? line.size() : space));
        marked += "</b>";
        if (space != std::string_view::npos)
            marked.append(line.substr(space));
        marked += "</p>";
        lines.AddLine(marked);
    }
    return lines;
}

void BM_TextMode(benchmark::State& state) {
    const auto mode = static_cast<Mode>(state.range(0));
    const bool markup = state.range(1) != 0;
    SyntheticPageSpec spec;
    spec.wordCount = 100;
    spec.hitEvery = 10000;
    CachedPage& cached = PageOfShape(spec);
    const LineStore source = PageLines(cached.text, markup);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < source.LineCount(); ++i)
        bytes += source.Line(i).size() + 1;
    CWexDoc doc;
    for (const std::string& w : cached.page.words)
        doc.AddWord(w);
    doc.SetAudibleAlert(0);
    std::size_t textLines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPageText page;
        LineStore::Reader reader(source);
        std::string_view line;
        while (reader.Next(line))
            page.AddLine(line);
        doc.ClearMatches();
        state.ResumeTiming();
        if (mode == kText)
            HtmlText::ReplaceWithText(page.Lines());
        textLines = page.Lines().LineCount();
        ReportedOncePerRun reported;
        RecordSink sink(doc, "http://127.0.0.1/page", reported);
        benchmark::DoNotOptimize(page.FindMatches(doc, sink, {}));
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["page_mib"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["lines_searched"] = static_cast<double>(textLines);
    state.counters["records"] = doc.GetMatchCount();
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK(BM_TextMode)
    ->ArgNames({"text", "markup"})
    ->ArgsProduct({{kSource, kText}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// SPDX-License-Identifier: Apache-2.0
// Fetching a 64 MiB page from a local server through CPageFetcher into CPageText, alone and
// followed by FindMatches with 100 words, and searched in batches as it arrives, with the process's
// peak memory (RSS). The server runs in a child process on 127.0.0.1, so that its copy of the page
// does not count.
#include "bench/PageCache.h"
#include "bench/SyntheticPage.h"
#include "core/WexDoc.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/match/PageSearch.h"
#include "engine/match/PageText.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Times page downloads over loopback and reports the process's peak memory beside the speed. A
// benchmark first gets the shared server, then loads the search words into a document, then
// restarts the peak, and only then enters the timed loop, so the server's start and the word list
// stay out of the timing. Child and parent each generate the words for themselves, so both must
// use the same word count and the same other settings that shape words.
constexpr int kWords = 100;
constexpr int kHitEvery = 10000;

// Serves the synthetic page at /page from a forked child until it is destroyed (or the
// benchmark process dies).
class ForkedPageServer {
public:
    ForkedPageServer() {
        int fds[2];
        // Without a pipe there is no child and the port stays 0, so IsReady() is false.
        if (::pipe(fds) != 0)
            return;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have died before prctl took effect, and then the death signal would
            // not come; a changed parent id shows that case.
            if (::getppid() != parent)
                ::_exit(0);
            Serve(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent's write end is closed before this read, so a child that dies early gives end
        // of file instead of an endless wait.
        if (m_pid > 0 && ::read(fds[0], &m_port, sizeof m_port) != sizeof m_port)
            m_port = 0;
        ::close(fds[0]);
    }
    ~ForkedPageServer() {
        // After a failed fork m_pid is -1, and kill(-1) would signal every process the user may
        // signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ForkedPageServer(const ForkedPageServer&) = delete;
    ForkedPageServer& operator=(const ForkedPageServer&) = delete;

    bool IsReady() const { return m_port > 0; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/page"; }

private:
    static void Serve(int portPipe) {
        SyntheticPageSpec spec;
        spec.wordCount = kWords;
        spec.hitEvery = kHitEvery;
        // The page is made before the port is sent, so the parent's constructor waits until it is
        // complete.
        const SyntheticPage page = MakeSyntheticPage(spec);
        httplib::Server server;
        server.Get("/page", [&page](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                page.body.size(), "text/html; charset=utf-8",
                [&page](size_t offset, size_t length, httplib::DataSink& sink) {
                    // Sends at most 1 MiB a call; the library asks again with a higher offset
                    // until the whole size is sent.
                    const std::size_t block = std::min<std::size_t>(length, 1 << 20);
                    sink.write(page.body.data() + offset, block);
                    return true;
                });
        });
        // A failed bind gives a negative port, which IsReady() turns down.
        int port = server.bind_to_any_port("127.0.0.1");
        if (::write(portPipe, &port, sizeof port) != sizeof port)
            return;
        ::close(portPipe);
        server.listen_after_bind();
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

ForkedPageServer& Server() {
    // Forked on the first call and shared by the later benchmarks; the child is killed when the
    // statics are destroyed at exit.
    static ForkedPageServer server;
    return server;
}

// Kibibytes of a "VmHWM:" or "VmRSS:" line of /proc/self/status.
double StatusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // stod skips the blanks and stops at the unit: a value of 65536 kB gives 64.
        if (line.compare(0, field.size(), field) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

// Drops what earlier benchmarks kept and starts the peak over from the present size.
double StartMemoryCount() {
    // The cached page has to go before the trim, or its memory would count in the baseline.
    ReleaseCachedPage();
    ::malloc_trim(0);
    // Writing 5 here makes Linux set VmHWM back to the present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusMiB("VmRSS:");
}

// The server up and the words of the synthetic pages in the document (the same seed gives the
// same words for any size); false, with the benchmark skipped, when the server did not start.
bool Prepare(benchmark::State& state, const ForkedPageServer& server, CWexDoc& doc) {
    if (!server.IsReady()) {
        state.SkipWithError("the local server did not start");
        return false;
    }
    SyntheticPageSpec wordsOnly;
    wordsOnly.bytes = 0;
    wordsOnly.wordCount = kWords;
    for (const std::string& w : MakeSyntheticPage(wordsOnly).words)
        doc.AddWord(w);
    return true;
}

// The figures of one benchmark: the page's size, throughput and the memory it took.
void SetMemoryCounters(benchmark::State& state, std::size_t bytes, double before) {
    const double peak = StatusMiB("VmHWM:");
    const double page = static_cast<double>(bytes) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["page_MiB"] = page;
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["peak_over_page"] = peak / page;
}

void FetchAndRead(benchmark::State& state, bool search) {
    ForkedPageServer& server = Server();
    CWexDoc doc;
    if (!Prepare(state, server, doc))
        return;

    const double before = StartMemoryCount();
    CPageText text;
    ReportedOncePerRun reported;
    std::size_t bytes = 0;
    for (auto _ : state) {
        text.RemoveAllLines();
        CPageFetcher fetcher(server.Url());
        if (fetcher.HasFailed() ||
            fetcher.ReadAllLines(text.Lines()) != CPageFetcher::ReadResult::End) {
            state.SkipWithError("the page did not download");
            return;
        }
        if (search) {
            doc.ClearMatches();
            reported.Clear();
            RecordSink sink(doc, server.Url(), reported);
            benchmark::DoNotOptimize(text.FindMatches(doc, sink, {}));
        }
    }
    LineStore::Reader reader(text.Lines());
    for (std::string_view line; reader.Next(line);)
        bytes += line.size() + 1;
    SetMemoryCounters(state, bytes, before);
    if (search)
        state.counters["records"] = doc.GetMatchCount();
}

// As the worker reads a page: searched batch by batch as it arrives, never held whole.
void BM_FetchAndSearchInBatches(benchmark::State& state) {
    ForkedPageServer& server = Server();
    CWexDoc doc;
    if (!Prepare(state, server, doc))
        return;
    const double before = StartMemoryCount();
    CPageText text;
    ReportedOncePerRun reported;
    std::size_t bytes = 0;
    for (auto _ : state) {
        doc.ClearMatches();
        reported.Clear();
        bytes = 0;
        CPageFetcher fetcher(server.Url());
        RecordSink sink(doc, server.Url(), reported);
        PageSearch search(text, doc, sink, {}, {});
        if (fetcher.HasFailed() || fetcher.ReadBatches([&](std::string_view batch) {
                bytes += batch.size();
                return search.Search(batch);
            }) != CPageFetcher::ReadResult::End) {
            state.SkipWithError("the page did not download");
            return;
        }
    }
    SetMemoryCounters(state, bytes, before);
    state.counters["records"] = doc.GetMatchCount();
}

void BM_FetchAndRead(benchmark::State& state) {
    FetchAndRead(state, false);
}

void BM_FetchReadAndSearch(benchmark::State& state) {
    FetchAndRead(state, true);
}

} // namespace

// Real time is used because the serving is done in another process, whose work this process's CPU
// time would leave out.
BENCHMARK(BM_FetchAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchReadAndSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchAndSearchInBatches)->Unit(benchmark::kMillisecond)->UseRealTime();

// SPDX-License-Identifier: Apache-2.0
#include "engine/run/MonitorThread.h"

#include "core/Messages.h"
#include "core/SiteOptions.h"
#include "core/WexDoc.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/fetch/FetchMessages.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/match/PageSearch.h"
#include "engine/match/PageText.h"
#include "engine/match/WordRules.h"
#include "engine/run/MonitorHost.h"
#include "engine/run/PageRenderer.h"
#include "engine/run/RecordSink.h"
#include "engine/run/ReportedOncePerRun.h"
#include "engine/run/SiteCheck.h"
#include "engine/text/HtmlText.h"
#include "engine/text/HtmlTextStream.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The headers the page renderer sends to the site's own host: the site's, and the program's
// User-Agent unless the site names another, so a rendered page is asked for as a download is.
std::vector<std::string> WithUserAgent(const CPageFetcher::Request& request) {
    std::vector<std::string> headers = request.headers;
    if (!SiteOptionSet::HeaderIn(headers, "User-Agent"))
        headers.push_back("User-Agent: " + (request.userAgent.empty()
                                                ? CPageFetcher::DefaultUserAgent()
                                                : request.userAgent));
    return headers;
}

// How often a wait for the email sender looks whether the run is to end.
constexpr std::chrono::milliseconds kAlertWaitSlice{100};
// How long a search may still go on once the program is closing.
constexpr std::chrono::milliseconds kSearchAfterAbort{500};

class MonitorRun {
public:
    MonitorRun(MonitorHost& host, FetchAbort& abort, const MonitorRunConfig& config)
        : m_host(host), m_doc(host.GetDocument()), m_abort(abort), m_config(config),
          m_turns(config.sites) {}

    void Run() {
        auto pageText = std::make_unique<CPageText>();
        m_reported.Clear();
        m_doc.ClearMatches();
        m_doc.ClearErrors();
        LoadState();
        MakeWordRules();
        m_host.RequestRedraw(HostView::Status);
        m_host.RequestRedraw(HostView::Errors);
        m_host.Post(WM_SHOW_MATCH, SHOW_LOCAL_PAGE, 0);

        while (Searching() && !m_roundOver)
            Cycle(*pageText);

        // The browser goes with the run, before the front end hears that it is over.
        m_renderer.reset();
        pageText.reset();
        m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_HALTED, 0);
    }

private:
    bool Searching() const { return m_host.IsSearching() == 1 && !m_abort.IsAborted(); }

    void Position(int percent) { m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_POSITION, percent); }

    void Pause() { m_abort.SleepFor(m_config.timing.second); }

    // One site: its download and search, the alerts for what it brought, the countdown.
    void Cycle(CPageText& pageText) {
        if (SkipTurn())
            return;
        m_skippedInARow = 0;
        m_doc.IncrementDownloadAttempts();
        Position(0);
        const bool downloaded = DownloadAndSearch(pageText);
        if (downloaded) {
            SendAlerts();
            Position(100);
        }
        m_doc.SetSiteIndex(m_doc.GetSiteIndex() + 1);
        if (m_config.oneRound && m_doc.GetSiteIndex() >= m_doc.GetSiteCount()) {
            m_roundOver = true; // every site has had its attempt: nothing more to wait for
            Position(0);
            return;
        }
        // A rate of 0 (tarvolk-cli --rate 0) asks for no pause at all.
        if (downloaded && m_config.searchRate > 0)
            Pause();
        Position(0);
        Countdown();
    }

    // A site whose server asked to wait makes no attempt at its turn, and the next site's turn
    // comes at once; when every site waits, the countdown passes as after a page.
    bool SkipTurn() {
        if (!m_turns.Skips(m_doc.GetCurrentSite(), std::time(nullptr)))
            return false;
        m_doc.SetSiteIndex(m_doc.GetSiteIndex() + 1);
        if (m_config.oneRound && m_doc.GetSiteIndex() >= m_doc.GetSiteCount()) {
            m_roundOver = true;
            return true;
        }
        if (++m_skippedInARow >= m_doc.GetSiteCount()) {
            m_skippedInARow = 0;
            if (m_config.searchRate <= 0)
                Pause(); // never a busy loop
            Countdown();
        }
        return true;
    }

    // Opens the current site and searches what it reads; false when it could not be opened.
    // What the attempt came to goes to the host (SiteChecked) at its end.
    bool DownloadAndSearch(CPageText& pageText) {
        SiteCheck check;
        // The current site first: it brings an index past the end of the list back to 0.
        check.address = m_doc.GetCurrentSite();
        check.siteIndex = m_doc.GetSiteIndex();
        check.started = std::time(nullptr);
        const auto began = std::chrono::steady_clock::now();
        const int recordsBefore = m_doc.GetMatchCount();
        const std::string& address = check.address;
        const MatchMode mode = m_turns.ModeOf(address, m_config.mode);
        m_turns.WaitForHost(address, m_abort);
        // The index goes with the message: the site may have changed once it is shown.
        m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_CHECKING, check.siteIndex);
        Position(5);
        if (mode == MatchMode::Rendered) {
            const bool rendered = RenderAndSearch(pageText, check);
            m_turns.RequestEnded(address);
            Report(check, began, recordsBefore);
            return rendered;
        }
        std::string loginEntry;
        const CPageFetcher::Request request = m_turns.RequestFor(address, loginEntry);
        if (!loginEntry.empty())
            RecordError(std::move(loginEntry), false);
        auto fetcher = std::make_unique<CPageFetcher>(address, &m_abort, m_config.limits, request);
        Position(10);
        check.httpStatus = fetcher->GetResponseCode();
        if (fetcher->HasFailed() == 1) {
            m_turns.RequestEnded(address);
            Failure(FetchMessages::UnableToOpen(address, fetcher->GetErrorText()), {}, check);
            Report(check, began, recordsBefore);
            return false;
        }
        Answered(fetcher->GetResponseCode(), fetcher->GetStatusText(), fetcher->GetRetryAfter(),
                 fetcher->WasRedirected(), fetcher->GetEffectiveUrl(), check);
        Position(50);
        pageText.RemoveAllLines();
        PageHooks hooks(*this);
        RecordSink sink(m_doc, address, m_reported, m_config.rule, m_state.get());
        const int found = mode == MatchMode::Text
                              ? ReadTextAndSearch(*fetcher, pageText, check, hooks, sink)
                              : SearchWhileReading(*fetcher, pageText, check, hooks, sink);
        EndOfSearch(sink, !check.failed);
        m_turns.CookiesAfter(address, fetcher->GetCookies(), loginEntry);
        if (!loginEntry.empty())
            RecordError(std::move(loginEntry), false);
        fetcher.reset();
        m_turns.RequestEnded(address);
        if (found == 1)
            m_host.Send(WM_SHOW_MATCH, SHOW_CURRENT_SITE, 0);
        Report(check, began, recordsBefore);
        return true;
    }

    // A failed open or read: the program's entry, or, when the user's stop-now or the program's
    // closing ended the download, one that says so, with the address, and counts no download
    // error. The site's status shows the entry, and the fetcher's reason when the entry does not
    // hold it.
    void Failure(const std::string& entry, const std::string& reason, SiteCheck& check) {
        check.failed = true;
        if (m_abort.IsAbortedByUser()) {
            check.stoppedByUser = true;
            check.error = kStoppedByUser + check.address;
            RecordError(check.error, false);
            return;
        }
        if (m_abort.IsAborted()) {
            check.error = kEndedByClosing + check.address;
            RecordError(check.error, false);
            return;
        }
        check.error = reason.empty() ? entry : entry + " (" + reason + ")";
        check.downloadError = true;
        RecordError(entry);
    }

    // A page that answers with an error status is still searched; the entry only tells that it
    // has gone wrong, and is no failed download (the site's status counts it).
    void StatusEntry(long status, const std::string& phrase, SiteCheck& check) {
        if (std::string entry = FetchMessages::HttpError(status, phrase, check.address);
            !entry.empty()) {
            check.failed = true;
            check.error = entry;
            RecordError(std::move(entry), false);
        }
    }

    // What the answer means beyond its status: a server that asks to wait, a login that has
    // expired. Their entries stand for the status entry.
    void Answered(long status, const std::string& phrase, const std::string& retryAfter,
                  bool redirected, const std::string& finalAddress, SiteCheck& check) {
        SiteTurns::Verdict verdict = m_turns.Answered(check.address, status, retryAfter, redirected,
                                                      finalAddress, std::time(nullptr));
        if (!verdict.replacesStatusEntry) {
            StatusEntry(status, phrase, check);
            return;
        }
        check.failed = true;
        check.error = verdict.entry.empty()
                          ? FetchMessages::HttpError(status, phrase, check.address)
                          : verdict.entry;
        if (!verdict.entry.empty())
            RecordError(std::move(verdict.entry), false);
    }

    void Report(SiteCheck& check, std::chrono::steady_clock::time_point began, int recordsBefore) {
        check.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - began);
        check.newRecords = std::max(0, m_doc.GetMatchCount() - recordsBefore);
        m_host.SiteChecked(check);
    }

    // What one page's search asks of the run: a beep, however many lines hit; an end once the
    // program is closing, after a moment in which the lines already read are still searched,
    // so that a large page never holds up the close. The user's stop-now is no close: what
    // was read is searched to its end.
    class PageHooks {
    public:
        explicit PageHooks(MonitorRun& run)
            : beep([this, &run] {
                  if (!m_rang) {
                      m_rang = true;
                      run.m_host.RequestBeep();
                  }
              }),
              stop([this, &run] {
                  if (!run.m_abort.IsAborted() || run.m_abort.IsAbortedByUser())
                      return false;
                  const auto now = std::chrono::steady_clock::now();
                  if (!m_abortSeen)
                      m_abortSeen = now;
                  return now - *m_abortSeen > kSearchAfterAbort;
              }) {}
        PageHooks(const PageHooks&) = delete;
        PageHooks& operator=(const PageHooks&) = delete;

        const CPageText::BeepRequest beep;
        const CPageText::StopRequest stop;

    private:
        bool m_rang = false;
        std::optional<std::chrono::steady_clock::time_point> m_abortSeen;
    };

    // Source mode: the page is searched as it arrives, a batch of lines at a time, and never
    // held whole; the records come in page order, each posted once its batch has been searched.
    int SearchWhileReading(CPageFetcher& fetcher, CPageText& pageText, SiteCheck& check,
                           const PageHooks& hooks, RecordSink& sink) {
        PageSearch search(pageText, m_doc, sink, hooks.beep, hooks.stop, PageSearch::Beeps::Once,
                          m_rules.get());
        int records = m_doc.GetMatchCount();
        const CPageFetcher::ReadResult read = fetcher.ReadBatches([&](std::string_view lines) {
            check.bytes += lines.size();
            const bool more = search.Search(lines);
            if (m_doc.GetMatchCount() != records) {
                records = m_doc.GetMatchCount();
                m_host.RequestRedraw(HostView::Status);
            }
            return more;
        });
        EndOfRead(read, fetcher, check);
        return search.Result();
    }

    // Text mode: the text a reader sees in the page, made while the page arrives and searched
    // a batch of lines at a time with the same rule, so that only a batch is held. A page of
    // plain text is shown as it is, so its lines are its text. A stop-now ends the download at
    // once: what was read is searched as far as its text was made.
    int ReadTextAndSearch(CPageFetcher& fetcher, CPageText& pageText, SiteCheck& check,
                          const PageHooks& hooks, RecordSink& sink) {
        if (HtmlText::IsPlainTextType(fetcher.GetContentType()))
            return SearchWhileReading(fetcher, pageText, check, hooks, sink);
        PageSearch search(pageText, m_doc, sink, hooks.beep, hooks.stop, PageSearch::Beeps::Once,
                          m_rules.get());
        int records = m_doc.GetMatchCount();
        HtmlTextStream text([&](std::string_view lines) {
            const bool more = search.Search(lines);
            if (m_doc.GetMatchCount() != records) {
                records = m_doc.GetMatchCount();
                m_host.RequestRedraw(HostView::Status);
            }
            return more;
        });
        const CPageFetcher::ReadResult read = fetcher.ReadText([&](std::string_view html) {
            check.bytes += html.size();
            return text.Feed(html);
        });
        EndOfRead(read, fetcher, check);
        text.Finish();
        return search.Result();
    }

    // Rendered mode: the page loaded in a browser engine, its scripts run and its visible text
    // taken, by the page renderer in a process of its own that the run keeps for its pages;
    // that text is searched with the same rule. A page that could not be opened or rendered
    // within the bounds is a failed download.
    bool RenderAndSearch(CPageText& pageText, SiteCheck& check) {
        const std::string& address = check.address;
        pageText.RemoveAllLines();
        if (!m_renderer) {
            PageRenderer::Limits limits = m_config.renderLimits;
            limits.maxTextBytes = m_config.limits.maxPageBytes;
            m_renderer = std::make_unique<PageRenderer>(m_config.renderHelper, limits,
                                                        m_config.sites.cookieFile);
        }
        // The site's headers and its kept login, as a download would carry them.
        std::string loginEntry;
        const CPageFetcher::Request request = m_turns.RequestFor(address, loginEntry);
        if (!loginEntry.empty())
            RecordError(std::move(loginEntry), false);
        const PageRenderer::Outcome outcome = m_renderer->Render(
            address, pageText.Lines(), &m_abort, !request.cookies.empty(), WithUserAgent(request));
        Position(10);
        check.httpStatus = outcome.status;
        switch (outcome.result) {
        case PageRenderer::Result::Stopped:
            pageText.RemoveAllLines();
            if (m_abort.IsAbortedByUser())
                Failure({}, {}, check); // says that the user stopped it
            return false;
        case PageRenderer::Result::OpenFailed:
            Failure(FetchMessages::UnableToOpen(address, outcome.reason), {}, check);
            return false;
        case PageRenderer::Result::Failed:
            Failure(kUnableToRender + address + " (" + outcome.reason + ")", {}, check);
            return false;
        case PageRenderer::Result::Rendered:
            break;
        }
        check.bytes = pageText.Lines().EndedText().size();
        Answered(outcome.status, {}, {}, !outcome.finalAddress.empty(), outcome.finalAddress,
                 check);
        m_turns.CookiesAfter(address, outcome.cookies, loginEntry);
        if (!loginEntry.empty())
            RecordError(std::move(loginEntry), false);
        Position(50);
        Position(70);
        PageHooks hooks(*this);
        RecordSink sink(m_doc, address, m_reported, m_config.rule, m_state.get());
        const int found = pageText.FindMatches(m_doc, sink, hooks.beep, hooks.stop, m_rules.get());
        EndOfSearch(sink, !check.failed);
        if (found == 1)
            m_host.Send(WM_SHOW_MATCH, SHOW_CURRENT_SITE, 0);
        return true;
    }

    // The words' options, compiled once for the run; a pattern that does not compile is left
    // out with an entry that says why.
    void MakeWordRules() {
        if (m_config.wordOptions.empty())
            return;
        const std::vector<std::string> words(m_doc.Words().begin(), m_doc.Words().end());
        m_rules = std::make_unique<WordRules>(words, m_config.wordOptions);
        for (const std::string& problem : m_rules->Problems())
            RecordError(problem, false);
    }

    // The rules that remember read what they learnt before, for the run's sites and words only
    // (a site or word taken off its list takes its state with it).
    void LoadState() {
        if (m_config.rule == AlertRule::Once)
            return;
        m_state = std::make_unique<AlertState>(m_config.statePath);
        if (m_config.statePath.empty())
            return;
        if (std::string problem; !m_state->Load(&problem))
            RecordError(problem, false);
        std::vector<std::string> sites;
        for (int i = 0; i < m_doc.GetSiteCount(); ++i)
            sites.push_back(m_doc.GetSite(i));
        const std::vector<std::string> words(m_doc.Words().begin(), m_doc.Words().end());
        m_state->KeepOnly(sites, words);
        SaveState();
    }

    // `complete`: the whole page was read and searched, and it was no error page, so what it
    // lacks is gone. A page cut short by a close is not.
    void EndOfSearch(RecordSink& sink, bool complete) {
        sink.Finish(complete && !m_abort.IsAborted());
        m_added = sink.TakeAdded();
        SaveState();
    }

    void SaveState() {
        if (!m_state || m_config.statePath.empty())
            return;
        if (std::string problem; !m_state->SaveIfChanged(&problem) && !m_stateProblemTold) {
            m_stateProblemTold = true;
            RecordError("Could not save the alert state: " + problem, false);
        }
    }

    void EndOfRead(CPageFetcher::ReadResult read, const CPageFetcher& fetcher, SiteCheck& check) {
        if (read == CPageFetcher::ReadResult::End)
            Position(70);
        else
            Failure(kUnableToRead, fetcher.GetErrorText(), check);
    }

    // Tells the host of each record the page brought, and asks for one email alert for each
    // that it wants one for, oldest first; the word's place goes with the record's.
    void SendAlerts() {
        const std::vector<AddedRecord> added = std::exchange(m_added, {});
        if (added.empty())
            return;
        std::vector<const AddedRecord*> alerts;
        for (const AddedRecord& record : added) {
            if (m_host.RecordAdded(record))
                alerts.push_back(&record);
        }
        m_host.RequestRedraw(HostView::Status);
        if (!m_config.emailAlerts)
            return;
        for (const AddedRecord* record : alerts) {
            m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_SENDING_ALERT, 0);
            m_host.Send(WM_SEND_ALERT, record->index, record->word);
            WaitForAlertDone();
        }
    }

    // At most the alert wait, in slices, and not at all once the run is to end: a stop or a
    // close never waits for a mail server (the sender keeps the alerts it was handed).
    void WaitForAlertDone() {
        AutoResetEvent& done = m_host.GetAlertDoneEvent();
        for (auto left = m_config.timing.alertWait; left.count() > 0 && Searching();
             left -= kAlertWaitSlice) {
            if (done.Wait(std::min(left, kAlertWaitSlice)))
                return;
        }
    }

    // The search rate's seconds, one at a time; a stop skips the rest.
    void Countdown() {
        for (int n = m_config.searchRate; n >= 1; --n) {
            if (!Searching())
                break;
            m_host.Send(WM_SEARCH_PROGRESS, PROGRESS_COUNTDOWN, n);
            Pause();
        }
    }

    void RecordError(std::string message, bool failedDownload = true) {
        m_doc.RecordError(std::move(message));
        m_host.RequestRedraw(HostView::Errors);
        if (failedDownload)
            m_doc.IncrementDownloadErrors();
    }

    MonitorHost& m_host;
    CWexDoc& m_doc;
    FetchAbort& m_abort;
    const MonitorRunConfig m_config;
    SiteTurns m_turns;
    int m_skippedInARow = 0; // turns skipped since the last attempt
    bool m_roundOver = false;
    ReportedOncePerRun m_reported;
    std::vector<AddedRecord> m_added;    // by the page downloaded last, not told to the host yet
    std::unique_ptr<AlertState> m_state; // the rules that remember; none under once
    std::unique_ptr<WordRules> m_rules;  // the words' options; none when no word has one
    bool m_stateProblemTold = false;     // once per run
    std::unique_ptr<PageRenderer> m_renderer; // rendered mode: made for the run's first page
};

// The run ended on a failure of its own: the user learns why from the error list.
void RecordStop(MonitorHost& host, const char* reason) noexcept {
    try {
        host.GetDocument().RecordError(std::string(kRunStopped) + reason);
        host.RequestRedraw(HostView::Errors);
    } catch (...) {
    }
}

} // namespace

int MonitorThreadProc(MonitorHost& host, FetchAbort& abort, const MonitorRunConfig& config) {
    // Nothing may leave the thread; the interface must still learn that the run is over.
    try {
        MonitorRun(host, abort, config).Run();
        return 0;
    } catch (const std::exception& e) {
        RecordStop(host, e.what());
    } catch (...) {
        RecordStop(host, "unknown failure");
    }
    try {
        host.Post(WM_SEARCH_PROGRESS, PROGRESS_HALTED, 0);
    } catch (...) {
    }
    return 1;
}

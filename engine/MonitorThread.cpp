// SPDX-License-Identifier: Apache-2.0
#include "MonitorThread.h"

#include "FetchAbort.h"
#include "Messages.h"
#include "MonitorHost.h"
#include "PageFetcher.h"
#include "PageText.h"
#include "SettingsStore.h"
#include "WexDoc.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// How often a wait for the email sender looks whether the program is closing.
constexpr std::chrono::milliseconds kAlertWaitSlice{100};
// How long a search may still go on once the program is closing.
constexpr std::chrono::milliseconds kSearchAfterAbort{500};

class MonitorRun {
public:
    MonitorRun(MonitorHost& host, FetchAbort& abort, const MonitorTiming& timing,
               const CPageFetcher::Limits& limits)
        : m_host(host), m_doc(host.GetDocument()), m_abort(abort), m_timing(timing),
          m_limits(limits) {}

    void Run() {
        auto pageText = std::make_unique<CPageText>();
        pageText->ClearReported();
        m_doc.ClearMatches();
        m_doc.ClearErrors();
        m_host.RequestRedraw(HostView::Status);
        m_host.RequestRedraw(HostView::Errors);
        m_host.Post(WM_SHOW_MATCH, SHOW_LOCAL_PAGE, 0);
        m_recordsSeen = 0;

        while (Searching())
            Cycle(*pageText);

        pageText.reset();
        m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_HALTED, 0);
    }

private:
    bool Searching() const { return m_host.IsSearching() == 1 && !m_abort.IsAborted(); }

    void Position(int percent) { m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_POSITION, percent); }

    void Pause() { m_abort.SleepFor(m_timing.second); }

    void Cycle(CPageText& pageText) {
        m_doc.IncrementDownloadAttempts();
        Position(0);
        const std::string address = m_doc.GetCurrentSite();
        m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_CHECKING, 0);
        Position(5);
        auto fetcher = std::make_unique<CPageFetcher>(address, &m_abort, m_limits);
        Position(10);

        if (fetcher->HasFailed() != 1) {
            Position(50);
            pageText.RemoveAllLines();
            // Line by line, as the body arrives, straight into the page text.
            const CPageFetcher::ReadResult read = fetcher->ReadAllLines(pageText.Lines());
            if (read == CPageFetcher::ReadResult::End)
                Position(70);
            else
                RecordError(kUnableToRead);
            // Once the program is closing, the lines already read are still searched, but only
            // for a moment, so that a large page never holds up the close.
            const auto searchStart = std::chrono::steady_clock::now();
            const int found = pageText.FindMatches(
                address, m_doc, [this] { m_host.RequestBeep(); },
                [this, searchStart] {
                    return m_abort.IsAborted() &&
                           std::chrono::steady_clock::now() - searchStart > kSearchAfterAbort;
                });
            fetcher.reset();
            if (found == 1)
                m_host.Send(WM_SHOW_MATCH, SHOW_CURRENT_SITE, 0);
            SendAlerts();
            Position(100);
            Pause();
        } else {
            RecordError(kUnableToOpen + m_doc.GetCurrentSite());
            fetcher.reset();
        }

        m_doc.SetSiteIndex(m_doc.GetSiteIndex() + 1);
        Position(0);
        for (int n = g_searchRate.load(); n >= 1; --n) {
            if (!Searching())
                break; // a stop skips the rest of the countdown
            m_host.Send(WM_SEARCH_PROGRESS, PROGRESS_COUNTDOWN, n);
            Pause();
        }
    }

    void SendAlerts() {
        const int count = m_doc.GetMatchCount();
        if (count <= 0 || count <= m_recordsSeen)
            return;
        const int firstNew = m_recordsSeen;
        m_recordsSeen = count;
        m_host.RequestRedraw(HostView::Status);
        if (g_emailEnabled.load() != 1)
            return;
        for (int index = firstNew; index < count; ++index) {
            m_host.Post(WM_SEARCH_PROGRESS, PROGRESS_SENDING_ALERT, 0);
            m_host.Send(WM_SEND_ALERT, index, 0);
            WaitForAlertDone();
        }
    }

    // At most the alert wait, in slices, so that a closing program is not kept waiting.
    void WaitForAlertDone() {
        AutoResetEvent& done = m_host.GetAlertDoneEvent();
        for (auto left = m_timing.alertWait; left.count() > 0 && !m_abort.IsAborted();
             left -= kAlertWaitSlice) {
            if (done.Wait(std::min(left, kAlertWaitSlice)))
                return;
        }
    }

    void RecordError(std::string message) {
        m_doc.RecordError(std::move(message));
        m_host.RequestRedraw(HostView::Errors);
        m_doc.IncrementDownloadErrors();
    }

    MonitorHost& m_host;
    CWexDoc& m_doc;
    FetchAbort& m_abort;
    const MonitorTiming m_timing;
    const CPageFetcher::Limits m_limits;
    int m_recordsSeen = 0;
};

} // namespace

int MonitorThreadProc(MonitorHost& host, FetchAbort& abort, const MonitorTiming& timing,
                      const CPageFetcher::Limits& limits) {
    try {
        MonitorRun(host, abort, timing, limits).Run();
        return 0;
    } catch (...) {
        // Nothing may leave the thread; the interface must still learn that the run is over.
    }
    try {
        host.Post(WM_SEARCH_PROGRESS, PROGRESS_HALTED, 0);
    } catch (...) {
    }
    return 1;
}

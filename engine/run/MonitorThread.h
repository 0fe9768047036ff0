// SPDX-License-Identifier: Apache-2.0
#pragma once
// The body of the monitoring worker thread: walks the document's site list over and over, one
// page per cycle, downloads it, searches it, keeps the counters and the error list, asks for an
// email alert per new record and counts down the search rate between pages. It reaches the
// user interface only through the MonitorHost. MonitorWorker runs it on its own std::thread.

#include "core/Limits.h"
#include "core/WordOptions.h"
#include "engine/fetch/FetchMessages.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/run/AlertRule.h"
#include "engine/run/MatchMode.h"
#include "engine/run/PageRenderer.h"
#include "engine/run/SiteTurns.h"

#include <chrono>
#include <string>
#include <vector>

class FetchAbort;
class MonitorHost;

// The error-list messages of failed downloads.
inline constexpr const char* kUnableToRead = "Unable to read downloaded URL";
// The entry of a download that the user's stop-now ended, followed by the address; it is not
// counted as a download error.
inline constexpr const char* kStoppedByUser = "Download stopped by the user - ";
// A download that closing the program (the window, SIGTERM) ended: no download error either.
inline constexpr const char* kEndedByClosing = "Download ended as the program was closing - ";
// The error-list message of a page that could not be rendered in rendered mode (it did not
// finish loading in time, its text was too long, the page renderer is missing), followed by its
// address and the reason in brackets; a failed download.
inline constexpr const char* kUnableToRender = "Unable to render ";
// The error-list message of a run that ended on a failure of the program itself, followed by
// what went wrong.
inline constexpr const char* kRunStopped = "Monitoring stopped after an internal error: ";

struct MonitorTiming {
    // One second of the pause after a download and of the countdown.
    std::chrono::milliseconds second{1000};
    // The longest wait for the email sender after each alert request.
    std::chrono::milliseconds alertWait{10000};
};

// What a run is made of besides the document's lists; the defaults are the program's.
struct MonitorRunConfig {
    MonitorTiming timing;
    // The search rate: seconds counted down after each page (0 or less: no pause, no
    // countdown). The session takes it from the settings store at the start, or the front end's
    // choice for the run: the worker never reads the store.
    int searchRate = Limits::kDefaultRate;
    // Whether each new record is handed over for an email alert (the store's email switch at
    // the start of the run).
    bool emailAlerts = false;
    // The page cap and the download time-outs of every fetcher of the run.
    CPageFetcher::Limits limits;
    // End the run once every site has had one attempt, right after the last one (no pause).
    bool oneRound = false;
    // How every page of the run is read before it is searched.
    MatchMode mode = MatchMode::Source;
    // Rendered mode: the page renderer's path (none found: every page is an error entry), and
    // its bounds besides the page cap above, which holds for its text.
    std::string renderHelper;
    PageRenderer::Limits renderLimits;
    // The options of single sites, the User-Agent, the kept login and the least delay between
    // two requests to one host.
    SiteTurns::Settings sites;
    // What becomes a record, and, for the rules that keep state between downloads and runs,
    // the file that holds it (AlertState; no file: the state lasts for the run only).
    AlertRule rule = AlertRule::Once;
    std::string statePath;
    // The option of each word of the document's list, in its order (none given: no options).
    std::vector<WordOption> wordOptions;
};

// Runs until the host's searching flag is no longer 1 at the top of a cycle, or `abort` has
// been given (the program is closing: pauses and waits then end at once), or one round is over
// when the config asks for that; then posts PROGRESS_HALTED and returns 0. Throws nothing: a
// failure inside the run ends it too, with a kRunStopped entry in the error list, the halt and
// 1 returned.
int MonitorThreadProc(MonitorHost& host, FetchAbort& abort, const MonitorRunConfig& config);

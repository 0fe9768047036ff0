// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the worker treats each site from turn to turn, beside reading it: the site's own options
// (its match mode, its request headers, whether it sends the kept login), politeness (a site
// whose server answered 429 or 503 is skipped until its Retry-After, or for 1, 2, 4 ... of its
// turns up to an hour without one; requests to one host are spaced by a least delay), and the
// kept login (the cookies of cookies.txt sent with the request, what the server sets kept in the
// file, and one entry when the login has expired). Owned by the worker's run, on its thread.

#include "core/CookieJar.h"
#include "core/SiteOptions.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/run/MatchMode.h"

#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FetchAbort;

class SiteTurns {
public:
    struct Settings {
        SiteOptions siteOptions;
        std::string userAgent;  // empty: the program's own
        std::string cookieFile; // empty: no login is sent
        // Between the end of one request and the start of the next to the same host (the
        // session sets the program's; none by default, as for a local file).
        std::chrono::milliseconds hostDelay{0};
    };

    // The longest a Retry-After is followed, and the longest a back-off lasts.
    static constexpr std::time_t kLongestRetryAfter = 24 * 60 * 60;
    static constexpr std::time_t kLongestBackOff = 60 * 60;

    explicit SiteTurns(Settings settings) : m_settings(std::move(settings)) {}

    // The mode the site is read in: its own, else the run's.
    MatchMode ModeOf(const std::string& address, MatchMode runMode) const;

    // Whether the site's turn at `now` is skipped, as its server asked or its back-off says. A
    // skipped turn makes no attempt.
    bool Skips(const std::string& address, std::time_t now);

    // Waits (through `abort`, which ends the wait) until the host of `address` may be asked
    // again; then the request's time starts.
    void WaitForHost(const std::string& address, FetchAbort& abort);
    // The request has ended (its reply read): the host's delay counts from now.
    void RequestEnded(const std::string& address);

    // What a request for the address carries: its headers, the User-Agent, and with the login
    // the cookies kept for its host (remembered for CookiesAfter). `entry` is set, once a run,
    // when the kept login cannot be read.
    CPageFetcher::Request RequestFor(const std::string& address, std::string& entry);

    // What the answer means for the site's next turns and its entries. `entry` is what goes into
    // the error list (empty: nothing); `replacesStatusEntry` says that it stands for the entry
    // of the HTTP status (also when it is empty: a login already told as expired).
    struct Verdict {
        std::string entry;
        bool replacesStatusEntry = false;
    };
    Verdict Answered(const std::string& address, long status, const std::string& retryAfter,
                     bool redirected, const std::string& finalAddress, std::time_t now);

    // The cookies libcurl held at the request's end: what changed is written to the kept
    // login. `entry` is set, once a run, when that fails.
    void CookiesAfter(const std::string& address, const std::vector<std::string>& cookies,
                      std::string& entry);

    // The entry of an expired login.
    static std::string LoginExpiredEntry(const std::string& address);
    // Whether an address looks like a sign-in page (login, signin, logon ... in its path).
    static bool LooksLikeSignIn(const std::string& address);

private:
    struct Site {
        std::time_t skipUntil = 0; // as the server asked
        int backOffTurns = 0;      // turns still to skip
        int backOffStreak = 0;     // answers in a row that asked to wait
        std::time_t backOffSince = 0;
        bool loginWorked = false;
        bool loginExpiredTold = false;
        std::vector<Cookie> sent; // the cookies of the last request
    };

    Site& SiteOf(const std::string& address) { return m_sites[address]; }
    std::optional<CookieJar> LoadJar(std::string& entry);

    Settings m_settings;
    std::map<std::string, Site> m_sites;
    std::map<std::string, std::chrono::steady_clock::time_point> m_hostFree;
    bool m_jarProblemTold = false;
};

// SPDX-License-Identifier: Apache-2.0
#include "engine/run/SiteTurns.h"

#include "core/AsciiCase.h"
#include "core/IsoTime.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/fetch/FetchMessages.h"
#include "engine/fetch/RetryAfter.h"

#include <algorithm>

// A site whose own mode is missing or does not parse falls back to `runMode`, so a bad option
// never stops the page from being read.
MatchMode SiteTurns::ModeOf(const std::string& address, MatchMode runMode) const {
    return MatchModes::Parse(m_settings.siteOptions.For(address).mode).value_or(runMode);
}

// Changes state: each call during a back-off uses up one of the turns to skip, so call it once per
// turn and not as a mere query.
bool SiteTurns::Skips(const std::string& address, std::time_t now) {
    Site& site = SiteOf(address);
    if (site.skipUntil > now)
        return true;
    if (site.backOffTurns <= 0)
        return false;
    // A back-off is counted in turns but also bounded by time: with 32 turns still to skip, the
    // first call an hour or more after `backOffSince` drops them and lets the site be read. The
    // streak stays, so another refusal still doubles.
    if (now - site.backOffSince >= kLongestBackOff) {
        site.backOffTurns = 0;
        return false;
    }
    --site.backOffTurns;
    return true;
}

void SiteTurns::WaitForHost(const std::string& address, FetchAbort& abort) {
    if (m_settings.hostDelay.count() <= 0)
        return;
    // Keyed by host, not address, so sites on the same server share one delay. A host with no
    // ended request has no entry and does not wait.
    const auto free = m_hostFree.find(CookieJar::HostOf(address));
    if (free == m_hostFree.end())
        return;
    // Rounded up: the delay is the least time between the two.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        free->second - std::chrono::steady_clock::now());
    if (wait.count() > 0)
        abort.SleepFor(wait);
}

void SiteTurns::RequestEnded(const std::string& address) {
    // A local file, or an address without a host, asks no server.
    const std::string host = CookieJar::HostOf(address);
    if (m_settings.hostDelay.count() <= 0 || host.empty())
        return;
    m_hostFree[host] = std::chrono::steady_clock::now() + m_settings.hostDelay;
}

// Reads the file anew for each request, so cookies that CookiesAfter saved are sent next time. A
// failure yields no jar, and the page is then requested without cookies. The told flag is shared
// with CookiesAfter: whichever of reading or saving fails first gives the only entry.
std::optional<CookieJar> SiteTurns::LoadJar(std::string& entry) {
    if (m_settings.cookieFile.empty())
        return std::nullopt;
    CookieJar jar;
    std::string problem;
    if (jar.LoadFrom(m_settings.cookieFile, &problem))
        return jar;
    if (!m_jarProblemTold) {
        m_jarProblemTold = true;
        entry = "The kept login cannot be read, pages are read without it: " + problem;
    }
    return std::nullopt;
}

CPageFetcher::Request SiteTurns::RequestFor(const std::string& address, std::string& entry) {
    const SiteOptionSet options = m_settings.siteOptions.For(address);
    CPageFetcher::Request request;
    request.headers = options.headers;
    request.userAgent = m_settings.userAgent;
    Site& site = SiteOf(address);
    // Cleared before the early return: an empty `sent` is how Answered and CookiesAfter know that
    // the last request carried no login. Both therefore rely on this method having run first for
    // the same address.
    site.sent.clear();
    if (!options.useLogin)
        return request;
    if (const std::optional<CookieJar> jar = LoadJar(entry)) {
        site.sent = jar->For(CookieJar::HostOf(address));
        for (const Cookie& cookie : site.sent)
            request.cookies.push_back(cookie.ToLine());
    }
    return request;
}

SiteTurns::Verdict SiteTurns::Answered(const std::string& address, long status,
                                       const std::string& retryAfter, bool redirected,
                                       const std::string& finalAddress, std::time_t now) {
    Site& site = SiteOf(address);
    Verdict verdict;
    if (status == 429 || status == 503) {
        const std::optional<std::time_t> until = RetryAfter::Until(retryAfter, now);
        if (until && *until > now) {
            // Capped from `now`: a server asking for three days is asked again after 24 hours. An
            // explicit time replaces any back-off under way, so the streak starts over too.
            site.skipUntil = std::min(*until, now + kLongestRetryAfter);
            site.backOffStreak = 0;
            site.backOffTurns = 0;
            verdict.entry = FetchMessages::HttpError(status, {}, address) +
                            " - not read again before " + IsoTime::FormatLocal(site.skipUntil) +
                            ", as the server asked";
            // Reached only when no time could be read from the header. A time that is already past
            // sets neither a skip nor a back-off.
            verdict.replacesStatusEntry = true;
        } else if (!until) {
            // 1, 2, 4 ... turns while the answers go on; kLongestBackOff bounds each.
            site.backOffStreak = std::min(site.backOffStreak + 1, 16);
            // The third such answer in a row skips 1 << 2 = 4 turns. The cap of 16 on the streak
            // keeps the shift at 32768 at most, well within an int.
            site.backOffTurns = 1 << (site.backOffStreak - 1);
            site.backOffSince = now;
        }
        return verdict;
    }
    // Only a real answer below 400 ends the streak; a failed request (status 0) or a 404 leaves it
    // as it was.
    if (status > 0 && status < 400)
        site.backOffStreak = 0;

    if (site.sent.empty())
        return verdict;
    const bool signIn = redirected && LooksLikeSignIn(finalAddress);
    // A 401 or 403 counts as an expired login only after a 2xx with cookies sent; before that the
    // page may simply be closed to this login.
    const bool refused = (status == 401 || status == 403) && site.loginWorked;
    // Tested before the 2xx branch because a sign-in page reached by redirect usually answers 200,
    // which would otherwise be taken as the login working.
    if (signIn || refused) {
        verdict.replacesStatusEntry = true;
        if (!site.loginExpiredTold) {
            site.loginExpiredTold = true;
            verdict.entry = LoginExpiredEntry(address);
        }
    } else if (status >= 200 && status < 300) {
        site.loginWorked = true;
        // A later expiry is told again once the login has worked in between.
        site.loginExpiredTold = false;
    }
    return verdict;
}

void SiteTurns::CookiesAfter(const std::string& address, const std::vector<std::string>& cookies,
                             std::string& entry) {
    Site& site = SiteOf(address);
    if (site.sent.empty())
        return;
    std::vector<Cookie> kept;
    for (const std::string& line : cookies) {
        if (std::optional<Cookie> cookie = Cookie::FromLine(line))
            kept.push_back(std::move(*cookie));
    }
    // Compared as whole lines and regardless of order, so a changed value or attribute counts as a
    // change, while a mere reordering does not rewrite the file.
    const bool same =
        kept.size() == site.sent.size() &&
        std::all_of(kept.begin(), kept.end(), [&](const Cookie& cookie) {
            return std::any_of(site.sent.begin(), site.sent.end(), [&](const Cookie& sent) {
                return sent.ToLine() == cookie.ToLine();
            });
        });
    if (same)
        return;
    std::string problem;
    const bool saved = CookieJar::Update(
        m_settings.cookieFile,
        [&](CookieJar& jar) {
            jar.Replace(site.sent, kept);
            return true;
        },
        &problem);
    if (!saved && !m_jarProblemTold) {
        m_jarProblemTold = true;
        entry = "The cookies the server set could not be kept: " + problem;
    }
    // Moved only after Update has returned, since its callback uses both lists. A second call with
    // the same cookies then finds nothing to do.
    site.sent = std::move(kept);
}

std::string SiteTurns::LoginExpiredEntry(const std::string& address) {
    return "The login for " + address +
           " has expired: log in again with Web Pages > Log In... in the window program, or "
           "import new cookies with tarvolk-cli --import-cookies FILE";
}

bool SiteTurns::LooksLikeSignIn(const std::string& address) {
    const std::size_t scheme = address.find("://");
    // The search starts after "://", so the host is left out: a server whose name contains "login"
    // does not match by that alone. The query and fragment are part of what is searched.
    const std::size_t path =
        address.find_first_of("/?#", scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos)
        return false;
    const std::string rest = AsciiCase::ToLower(std::string_view(address).substr(path));
    for (const char* word :
         {"login", "log-in", "log_in", "signin", "sign-in", "sign_in", "logon"}) {
        if (rest.find(word) != std::string::npos)
            return true;
    }
    // These only as whole parts of the path ("/author" is no sign-in).
    for (const std::string_view part : {"/auth", "/sso", "/session/new"}) {
        // Goes on past an occurrence that is only the start of a longer name: in "/author/auth"
        // the one at 0 is followed by "o", and the one at 7 ends the string and matches.
        for (std::size_t at = rest.find(part); at != std::string::npos;
             at = rest.find(part, at + 1)) {
            const std::size_t end = at + part.size();
            if (end == rest.size() || std::string_view("/?#").find(rest[end]) != std::string::npos)
                return true;
        }
    }
    return false;
}

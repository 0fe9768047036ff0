// SPDX-License-Identifier: Apache-2.0
#include "cli/SiteCommands.h"

#include "core/DataDirectory.h"
#include "core/SettingsStore.h"

#include <algorithm>
#include <map>

namespace {

// Applies site option and login steps to copies in memory and writes the results at the end. The
// constructor reads both stores, and Apply changes m_options and m_jar, so that Listing shows the
// state so far. Cookie steps are also recorded in m_cookieSteps, because Save replays them on the
// cookie file instead of writing m_jar over it.
std::string Cookies(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " cookie" : " cookies");
}

} // namespace

SiteCommands::SiteCommands() {
    m_options.Load();
    // A failure is only remembered here. Apply reports it when a cookie step comes and Listing
    // shows it in place of the domains, so option steps still work with an unreadable login.
    m_jar.Load(&m_jarProblem);
}

bool SiteCommands::Handles(CommandLine::ListStep::Op op) {
    using Op = CommandLine::ListStep::Op;
    return op == Op::SiteOption || op == Op::ImportCookies || op == Op::ForgetLogin;
}

bool SiteCommands::Apply(const CommandLine::ListStep& step, std::string& message) {
    using Op = CommandLine::ListStep::Op;
    if (step.op == Op::SiteOption) {
        // Split at the first '=', so a value may hold more of them: "key=a=b" gives the key "key"
        // and the value "a=b".
        const std::size_t equals = step.value.find('=');
        const std::string key = step.value.substr(0, equals);
        std::string problem;
        if (!m_options.Set(step.text, key, step.value.substr(equals + 1), &problem)) {
            message = "cannot set the option of " + step.text + ": " + problem;
            return false;
        }
        m_optionsChanged = true;
        message =
            "Options of " + step.text + ": " + SiteOptions::Describe(m_options.For(step.text));
        // An address outside the list is accepted; the message just mentions it, which helps to
        // spot a mistyped one.
        if (std::find(g_webSites.begin(), g_webSites.end(), step.text) == g_webSites.end())
            message += " (the address is not in the web site list)";
        return true;
    }
    if (!m_jarProblem.empty()) {
        message = "cannot read the kept login: " + m_jarProblem;
        return false;
    }
    if (step.op == Op::ImportCookies) {
        // Read into a jar of its own, so that a failed import leaves m_jar untouched and the
        // imported cookies can be recorded apart from those already kept.
        CookieJar imported;
        std::string problem;
        if (!imported.ImportFrom(step.text, &problem)) {
            message = "cannot import cookies: " + problem;
            return false;
        }
        for (const Cookie& cookie : imported.Cookies())
            m_jar.Put(cookie);
        m_cookieSteps.push_back({true, imported.Cookies(), {}});
        message = "Imported " + Cookies(imported.Cookies().size()) + " from " + step.text;
        return true;
    }
    const std::string host = CookieJar::HostOf(step.text);
    if (host.empty()) {
        message = "\"" + step.text + "\" names no host";
        return false;
    }
    const int forgotten = m_jar.Forget(host);
    // Recorded even when nothing was forgotten, since the file may hold a cookie for this host by
    // the time Save replays the step.
    m_cookieSteps.push_back({false, {}, host});
    message = "Removed " + Cookies(static_cast<std::size_t>(forgotten)) + " kept for " + host;
    return true;
}

bool SiteCommands::Save(std::string& problem) {
    // `problem` first receives the cause from the failed save and is then wrapped in the full
    // message.
    if (m_optionsChanged && !m_options.Save(&problem)) {
        problem = "could not save the site options to " +
                  DataDirectory::FilePath(SiteOptions::kFileName) + " (" + problem + ")";
        return false;
    }
    if (m_cookieSteps.empty())
        return true;
    // The steps again, on the file as it is under the lock: a running monitor may have kept a
    // cookie since it was read.
    const bool saved = CookieJar::Update(
        CookieJar::DefaultPath(),
        [this](CookieJar& jar) {
            // The order of the steps counts: importing and then forgetting a host leaves none of
            // the cookies Forget matches, while the reverse keeps the imported ones.
            for (const CookieStep& step : m_cookieSteps) {
                if (step.import) {
                    for (const Cookie& cookie : step.cookies)
                        jar.Put(cookie);
                } else {
                    jar.Forget(step.host);
                }
            }
            return true;
        },
        &problem);
    if (!saved)
        problem =
            "could not save the kept login to " + CookieJar::DefaultPath() + " (" + problem + ")";
    return saved;
}

std::string SiteCommands::Listing() const {
    std::string text = std::string("Options per site (") + SiteOptions::kFileName + "):\n";
    if (m_options.Sites().empty())
        text += "  (none)\n";
    for (const auto& [address, options] : m_options.Sites())
        text += "  " + address + ": " + SiteOptions::Describe(options) + "\n";
    text += std::string("Kept login (") + CookieJar::kFileName + "):";
    if (!m_jarProblem.empty())
        return text + " cannot be read: " + m_jarProblem + "\n";
    // The domains and how many cookies each has, never a name or a value.
    std::map<std::string, int> domains;
    // A domain's count starts at 0 when it is first met, and the map lists the domains in sorted
    // order.
    for (const Cookie& cookie : m_jar.Cookies())
        ++domains[cookie.domain];
    if (domains.empty())
        return text + " (none)\n";
    text += "\n";
    for (const auto& [domain, count] : domains)
        text += "  " + domain + ": " + Cookies(static_cast<std::size_t>(count)) + "\n";
    return text;
}

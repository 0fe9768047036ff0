// SPDX-License-Identifier: Apache-2.0
#pragma once
// tarvolk-cli's commands about single sites, run among the list commands: --site-option (the
// options of one address, site-options.conf), --import-cookies and --forget-login (the kept
// login, cookies.txt), and what --list shows of both. The steps are checked as they come and
// saved together at the end, as the lists are. Never shows a cookie's value. Main thread only.

#include "cli/CommandLine.h"
#include "core/CookieJar.h"
#include "core/SiteOptions.h"

#include <string>
#include <vector>

class SiteCommands {
public:
    // Reads the site options and the kept login of the data directory.
    SiteCommands();

    static bool Handles(CommandLine::ListStep::Op op);
    // Applies one step; what it did, or why it was refused (false), goes into `message`.
    bool Apply(const CommandLine::ListStep& step, std::string& message);
    // Saves what the steps changed; false with the reason in `problem`.
    bool Save(std::string& problem);
    // The options per site and the domains of the kept login, as the steps so far left them.
    std::string Listing() const;

private:
    struct CookieStep {
        bool import = false;
        std::vector<Cookie> cookies; // to import
        std::string host;            // to forget
    };

    SiteOptions m_options;
    bool m_optionsChanged = false;
    CookieJar m_jar;
    std::string m_jarProblem; // why the kept login could not be read
    std::vector<CookieStep> m_cookieSteps;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a monitoring session tells the program that shows it (the window program's status view,
// tarvolk-cli's console) and what it may ask of it. Every call comes on the session's thread,
// the main thread, one at a time; none comes once the front end has been handed to a session
// that is shut down, except what Shutdown itself still reports. Calls with a body here are
// optional for a front end.

#include <string>
#include <vector>

class SiteStatusTable;
struct Alert;

class SessionFrontEnd {
public:
    // The two lists a run cannot do without.
    enum class List { WebSites, SearchWords };

    virtual ~SessionFrontEnd() = default;

    // WM_SEARCH_PROGRESS, once the session has handled it: a status text (ProgressText) or the
    // progress bar's position. PROGRESS_HALTED comes after the run has ended (RunHalted next).
    virtual void ShowProgress(int code, int lParam) = 0;
    // WM_SHOW_MATCH: SHOW_LOCAL_PAGE at the start of a run, SHOW_CURRENT_SITE after a hit.
    virtual void ShowMatchPage(int code) { (void)code; }
    // The records and error messages the run added since the last call, oldest first, each
    // told exactly once; the document already holds them.
    virtual void ShowNewRecords(const std::vector<std::string>& records) = 0;
    virtual void ShowNewErrors(const std::vector<std::string>& errors) = 0;
    // A search of a page found something and the audible alert is on. At most one is pending
    // at any time, however many the worker asks for meanwhile.
    virtual void Beep() {}
    // The run is over: the worker has ended and been joined, the searching flag is 0.
    virtual void RunHalted() {}
    // The text the latest record found on the page of `address`, for a front end that shows
    // that page to mark it there.
    virtual void ShowFoundText(const std::string& address, const std::string& text) {
        (void)address;
        (void)text;
    }

    // Start: `list` is empty in its file. A front end may ask the user for entries (filling and
    // saving g_webSites or g_searchWords); true when the list has entries now.
    virtual bool AskForList(List list) {
        (void)list;
        return false;
    }
    // Start cannot go on; the message says why (the session's own texts).
    virtual void ShowStartRefused(const std::string& message) = 0;
    // Something the user should know about the run that is starting (sites or words left out).
    virtual void ShowNotice(const std::string& message) = 0;

    // The status of each site: at the start of a run (`updated` -1), and after each download
    // attempt (`updated`: the row of the site that had it).
    virtual void ShowSiteStatus(const SiteStatusTable& table, int updated) {
        (void)table;
        (void)updated;
    }
    // Whether desktop notifications are on when the preferences do not say (alerts.notify).
    virtual bool NotifiesByDefault() const { return false; }
    // Whether a notification may offer to show its page (a window to show it in).
    virtual bool CanShowNotifiedPage() const { return false; }
    // A notification was clicked: show the page of `address`.
    virtual void NotificationClicked(const std::string& address) { (void)address; }
    // Desktop notifications are on but cannot be shown; said once a session, with the reason.
    virtual void NotificationsUnavailable(const std::string& why) { (void)why; }
    // A new record's alert has gone to the channels (after the alert rules and "not seen
    // before" let it out): for a front end that raises an alarm of its own.
    virtual void AlertRaised(const Alert& alert) { (void)alert; }
    // One notification the desktop could not show, for a front end with a way of its own.
    virtual void ShowUndeliveredNotification(const std::string& summary, const std::string& body,
                                             const std::string& address) {
        (void)summary;
        (void)body;
        (void)address;
    }
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// tarvolk-cli's front end of the monitoring session: new match records go to standard output,
// one per line; status lines (the countdown once per pause), error lines and the bell go to
// standard error. Every text from outside is escaped (TerminalText) the same way on both. The
// session calls it on the main thread only, so nothing here is shared between threads.

#include "session/SessionFrontEnd.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

class CWexDoc;

class ConsoleFrontEnd : public SessionFrontEnd {
public:
    // `bell`: ring the terminal bell on an audible alert. The document is the session's.
    ConsoleFrontEnd(CWexDoc& doc, std::FILE* out, std::FILE* err, bool bell);

    // Called once the run has halted (the worker joined).
    void SetHaltedHandler(std::function<void()> handler) { m_haltedHandler = std::move(handler); }

    // Called once, within the call that met it, when standard output could not be written (a
    // reader that went away); nothing more goes there after it, and standard error says so.
    void SetOutputLostHandler(std::function<void()> handler) {
        m_outputLostHandler = std::move(handler);
    }

    // Told after the message that a list is empty: what the user can do about it.
    void SetListHint(std::function<std::string(List)> hint) { m_listHint = std::move(hint); }

    // With `on`, the status of each site goes to standard error after every round and when the
    // run halts.
    void SetStatusTable(bool on) { m_bStatusTable = on; }

    // One status line on standard error.
    void PrintStatus(const std::string& text);

private:
    void ShowProgress(int code, int lParam) override;
    void ShowNewRecords(const std::vector<std::string>& records) override;
    void ShowNewErrors(const std::vector<std::string>& errors) override;
    void Beep() override;
    void RunHalted() override;
    bool AskForList(List list) override;
    void ShowSiteStatus(const SiteStatusTable& table, int updated) override;
    void NotificationsUnavailable(const std::string& why) override;
    void PrintSiteStatus(const SiteStatusTable& table);
    void ShowStartRefused(const std::string& message) override;
    void ShowNotice(const std::string& message) override;

    void Write(std::FILE* stream, const std::string& text);

    CWexDoc& m_doc;
    std::FILE* m_out;
    std::FILE* m_err;
    const bool m_bBell;
    bool m_bCountdownShown = false;
    std::function<void()> m_haltedHandler;
    std::function<void()> m_outputLostHandler;
    bool m_outputLost = false;
    std::function<std::string(List)> m_listHint;
    std::optional<List> m_emptyList; // the last list found empty, if one was
    bool m_bStatusTable = false;
    bool m_bStatusPrinted = true;             // since the last attempt
    const SiteStatusTable* m_table = nullptr; // the session's, while it lives
};

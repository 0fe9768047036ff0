// SPDX-License-Identifier: Apache-2.0
#pragma once
// A MonitorHost for the worker tests: owns a document and the signals, and writes every call
// of the worker into one trace of short tokens, posted messages in lower case, sent ones in
// upper case:
//   p<n> position   c checking   D<n> countdown   h halted   a sending alert
//   m<n> / M<n> show match       E<n> send alert  rs / re redraw status / errors   b beep
// A test hook sees each token on the worker thread as it is written, and may stop the run.

#include "core/Messages.h"
#include "core/MonitorSignals.h"
#include "core/WexDoc.h"
#include "engine/run/MonitorHost.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordingHost : public MonitorHost {
public:
    RecordingHost() { signals.SetSearching(1); }

    CWexDoc& GetDocument() override { return doc; }
    int IsSearching() override { return signals.IsSearching(); }
    AutoResetEvent& GetAlertDoneEvent() override { return signals.AlertDoneEvent(); }

    void Post(unsigned message, int wParam, int lParam) override {
        Write(Token(message, wParam, lParam, false));
    }
    void Send(unsigned message, int wParam, int lParam) override {
        Write(Token(message, wParam, lParam, true));
    }
    void RequestRedraw(HostView view) override { Write(view == HostView::Status ? "rs" : "re"); }
    void RequestBeep() override { Write("b"); }

    // Forgets the trace so far.
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_tokens.clear();
        m_checked.clear();
    }
    // The trace so far, tokens joined by single spaces.
    std::string Trace() {
        std::lock_guard lock(m_mutex);
        std::string out;
        for (const std::string& token : m_tokens)
            out += (out.empty() ? "" : " ") + token;
        return out;
    }
    // The site that was current at each "c".
    std::vector<std::string> CheckedSites() {
        std::lock_guard lock(m_mutex);
        return m_checked;
    }
    // Blocks until a token has been written (true) or the time is up.
    bool WaitFor(const std::string& token, std::chrono::milliseconds longest) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, longest, [&] {
            for (const std::string& t : m_tokens)
                if (t == token)
                    return true;
            return false;
        });
    }

    std::function<void(const std::string& token)> hook;
    CWexDoc doc;
    MonitorSignals signals;

private:
    static std::string Token(unsigned message, int wParam, int lParam, bool sent) {
        switch (message) {
        case WM_SEARCH_PROGRESS:
            switch (wParam) {
            case PROGRESS_POSITION:
                return (sent ? "P" : "p") + std::to_string(lParam);
            case PROGRESS_CHECKING:
                return sent ? "C" : "c";
            case PROGRESS_COUNTDOWN:
                return (sent ? "D" : "d") + std::to_string(lParam);
            case PROGRESS_HALTED:
                return sent ? "H" : "h";
            case PROGRESS_SENDING_ALERT:
                return sent ? "A" : "a";
            default:
                return "?";
            }
        case WM_SHOW_MATCH:
            return (sent ? "M" : "m") + std::to_string(wParam);
        case WM_SEND_ALERT:
            return (sent ? "E" : "e") + std::to_string(wParam);
        default:
            return "?";
        }
    }

    void Write(const std::string& token) {
        const std::string site = token == "c" ? doc.GetCurrentSite() : std::string();
        {
            std::lock_guard lock(m_mutex);
            m_tokens.push_back(token);
            if (token == "c")
                m_checked.push_back(site);
        }
        m_cv.notify_all();
        if (hook)
            hook(token);
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_tokens;
    std::vector<std::string> m_checked;
};

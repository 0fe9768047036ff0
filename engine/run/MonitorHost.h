// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the monitoring worker may ask of the program around it: in both programs the monitoring
// session (session/MonitorSession.h), which passes it on to the window or the console. The
// worker never touches anything else. The document it hands out belongs to the program and
// outlives the worker; the implementer owns the signals.

#include "core/AutoResetEvent.h"
#include "engine/run/AddedRecord.h"

#include <string>

class CWexDoc;
struct SiteCheck;

enum class HostView { Status, Errors };

class MonitorHost {
public:
    virtual ~MonitorHost() = default;

    virtual CWexDoc& GetDocument() = 0;
    // The searching flag; 1 while the run is meant to go on.
    virtual int IsSearching() = 0;
    // Set by the email sender when the alert it was asked for has ended (sent or failed).
    virtual AutoResetEvent& GetAlertDoneEvent() = 0;

    // Queued for the user-interface thread; returns at once.
    virtual void Post(unsigned message, int wParam, int lParam) = 0;
    // Returns once the user-interface thread has handled the message, or at once when the
    // interface is closing down (so a closing window never waits on the worker and vice versa).
    virtual void Send(unsigned message, int wParam, int lParam) = 0;

    // The status view (new records) or the error list (new messages) has changed; callable
    // from any thread.
    virtual void RequestRedraw(HostView view) = 0;
    // One audible alert; the host makes the sound on its own thread.
    virtual void RequestBeep() = 0;

    // On the worker's thread, once for each record the run makes, in order, before any alert
    // for it: which record, word, site and line. False: no alert is to go out for it (the host
    // keeps quiet about lines it has seen before).
    virtual bool RecordAdded(const AddedRecord& record) {
        (void)record;
        return true;
    }
    // On the worker's thread: one download attempt of a site is over (and its page searched).
    virtual void SiteChecked(const SiteCheck& check) { (void)check; }
};

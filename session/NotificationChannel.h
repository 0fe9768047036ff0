// SPDX-License-Identifier: Apache-2.0
#pragma once
// The desktop notification as an alert channel: "WORD found at SITE" with the page's line,
// clickable where the front end can show the page. The notifier is made when it is first
// needed (Start, or the first alert); what the desktop says back goes to the front end. Main
// thread only; the front end must outlive the channel.

#include "session/AlertChannel.h"

#include <functional>
#include <memory>

class DesktopNotifier;
class SessionFrontEnd;

class NotificationChannel : public AlertChannel {
public:
    // `idle` runs each time the last notification on its way has been answered.
    NotificationChannel(SessionFrontEnd& frontEnd, std::function<void()> idle);
    ~NotificationChannel() override;

    // Alerts go out only while on (alerts.notify, or the front end's choice for the run).
    void SetOn(bool on) { m_on = on; }
    // Reaches for the desktop's service now, so that a missing one is told at once.
    void Start();

    std::string Name() const override { return "desktop notification"; }
    bool IsOn() const override { return m_on; }
    bool KeepsUndelivered() const override { return false; }
    void Send(const Alert& alert, Done done) override;
    bool IsBusy() const override;
    void Shutdown() override { m_shutdown = true; }

private:
    SessionFrontEnd& m_frontEnd;
    std::function<void()> m_idle;
    std::unique_ptr<DesktopNotifier> m_notifier;
    bool m_on = false;
    bool m_shutdown = false;
};

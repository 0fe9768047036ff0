// SPDX-License-Identifier: Apache-2.0
#pragma once
// Sends what the outbox holds, so that no alert is lost: each alert for a channel that keeps
// what it could not deliver is written to the outbox before its first attempt and removed when
// it has ended. A temporary failure is tried again on the sender's own timer (30 s, doubling up
// to an hour, or later when the peer asked; for at most 24 hours, then it is dropped with an
// entry); a permanent failure ends it (its entry is the channel's); a refused login stops every
// attempt on that login (LoginKey) until its settings change or the next run, one entry in all;
// in a channel's quiet hours its alerts wait and go out together when they end.
// Entries left by an earlier program are tried at Start. Main thread only; the channels belong
// to AlertChannels and outlive the sender (Shutdown first).

#include "session/AlertChannel.h"
#include "session/Outbox.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

class AlertChannels;

class OutboxSender {
public:
    struct Timing {
        std::chrono::seconds firstRetry{30};
        std::chrono::seconds longestRetry{3600};
        std::chrono::seconds giveUpAfter{24 * 3600};
    };
    using Clock = std::function<std::int64_t()>;
    using ErrorSink = std::function<void(const std::string& entry)>;

    // `recordError` takes the entries the outbox leaves; `idle` runs when the last attempt
    // under way has ended.
    OutboxSender(AlertChannels& channels, ErrorSink recordError, std::function<void()> idle);

    // Tries what waits in the outbox: at the first call all of it at once, then what is due
    // (and from then on each entry when it becomes due).
    void Start();
    // The first attempt of a new alert, written to the outbox first. False when nothing was
    // sent now (a refused login holds the alert back).
    bool Deliver(AlertChannel& channel, const Alert& alert);
    // A new run: logins refused before are tried again, with what waited for them.
    void ClearLoginBlocks();
    // Attempts under way.
    bool IsBusy() const { return m_inFlight > 0; }
    // Ends the timer and gives this program's claims back; nothing is told after.
    void Shutdown();

    void SetTiming(const Timing& timing) { m_timing = timing; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    const Outbox& GetOutbox() const { return m_outbox; }

private:
    void Attempt(AlertChannel& channel, const Outbox::Entry& entry);
    void Ended(const std::string& key, const Outbox::Entry& entry, const DeliveryOutcome& outcome);
    // Tries the entries that are due (or, with `evenIfNotDue`, all that wait).
    void TryDue(bool evenIfNotDue);
    // When the channel's quiet hours that `now` falls in end; nothing outside them.
    std::optional<std::int64_t> QuietEnd(const AlertChannel& channel, std::int64_t now) const;
    // The entry's channel is listed and its login not refused.
    bool MayTry(const Outbox::Entry& entry) const;
    void ScheduleNext();
    std::int64_t Now() const;
    std::int64_t Backoff(int attempts) const;
    void Report(const std::string& problem);

    AlertChannels& m_channels;
    ErrorSink m_recordError;
    std::function<void()> m_idle;
    Outbox m_outbox;
    Timing m_timing;
    Clock m_clock;
    QTimer m_timer;
    std::set<std::string> m_refusedLogins;
    int m_inFlight = 0;
    bool m_started = false;
    bool m_shutdown = false;
    bool m_toldUnwritable = false;
};

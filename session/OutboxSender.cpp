// SPDX-License-Identifier: Apache-2.0
#include "session/OutboxSender.h"

#include "session/AlertChannels.h"
#include "session/AlertText.h"
#include "session/QuietHours.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <ctime>
#include <unistd.h>

namespace {

// Marks this program's claims: its process and a random part, so that a later program with the
// same process number never takes them for its own.
std::string OwnerMark() {
    return std::to_string(::getpid()) + "-" +
           std::to_string(QRandomGenerator::system()->generate64());
}

} // namespace

OutboxSender::OutboxSender(AlertChannels& channels, ErrorSink recordError,
                           std::function<void()> idle)
    : m_channels(channels), m_recordError(std::move(recordError)), m_idle(std::move(idle)),
      m_outbox(OwnerMark()) {
    m_timer.setSingleShot(true);
    // The timer is the only thing that brings waiting entries back by themselves. It fires once,
    // and TryDue sets it again at its end through ScheduleNext.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { TryDue(false); });
}

std::int64_t OutboxSender::Now() const {
    return m_clock ? m_clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void OutboxSender::Start() {
    if (m_shutdown)
        return;
    // What an earlier program left goes out now, whenever it was due.
    const bool first = !m_started;
    m_started = true;
    // Only the first call ignores due times; later ones would otherwise cut short the delays
    // between retries. Claims still in force and quiet hours are respected even then.
    TryDue(first);
}

void OutboxSender::ClearLoginBlocks() {
    if (m_refusedLogins.empty())
        return;
    // Entries held back by a refused login are already due, so emptying the set and looking again
    // is enough to send them.
    m_refusedLogins.clear();
    if (m_started)
        TryDue(false);
}

// Stores the alert before sending it, so that it survives if the program ends during the attempt.
// Returns true only when an attempt was begun; false also covers an alert that waits in the
// outbox.
bool OutboxSender::Deliver(AlertChannel& channel, const Alert& alert) {
    if (m_shutdown)
        return false;
    const std::int64_t now = Now();
    std::string problem;
    std::optional<Outbox::Entry> dropped;
    const std::optional<std::string> id =
        m_outbox.Add(channel.Key(), alert, now, &problem, &dropped);
    if (dropped)
        m_recordError("The outbox is full: the alert \"" + AlertText::Title(dropped->alert) +
                      "\" was dropped without being delivered.");
    Outbox::Entry entry;
    entry.channel = channel.Key();
    entry.alert = alert;
    entry.created = now;
    // Must match what Add stored, since Ended judges by this copy and not by the file.
    entry.attempts = 1;
    if (id) {
        entry.id = *id;
    } else {
        // Not kept, but not held back either: this attempt is its only one.
        Report(problem);
    }
    if (m_refusedLogins.count(channel.LoginKey())) {
        // Gives up the claim made by Add, leaving the entry due but kept back by MayTry until the
        // login block is cleared.
        if (id)
            m_outbox.Reschedule(*id, now);
        return false;
    }
    // In the channel's quiet hours it waits, to go out with the others when they end.
    if (const std::optional<std::int64_t> end = QuietEnd(channel, now); end && id) {
        m_outbox.Reschedule(*id, *end);
        ScheduleNext();
        return false;
    }
    Attempt(channel, entry);
    return true;
}

void OutboxSender::Attempt(AlertChannel& channel, const Outbox::Entry& entry) {
    ++m_inFlight;
    // The key is captured instead of the channel, because the channel may no longer be listed when
    // the outcome arrives; Ended looks it up again and copes with finding none.
    const std::string key = channel.Key();
    channel.Send(entry.alert, [this, key, entry](const DeliveryOutcome& outcome) {
        if (m_shutdown)
            return;
        // Counted down before Ended and the idle callback, so that both see the number of attempts
        // still running. After Shutdown the outcome touches neither the count nor the outbox.
        --m_inFlight;
        Ended(key, entry, outcome);
        if (m_inFlight == 0 && m_idle)
            m_idle();
    });
}

void OutboxSender::Ended(const std::string& key, const Outbox::Entry& entry,
                         const DeliveryOutcome& outcome) {
    AlertChannel* channel = m_channels.Find(key);
    const bool recordsOwn = channel && channel->RecordsOwnErrors();
    const auto record = [&](const std::string& text) {
        if (!text.empty())
            m_recordError(text);
    };
    const auto remove = [&] {
        // An empty id marks an alert that could not be stored, so there is nothing to remove.
        if (!entry.id.empty())
            m_outbox.Remove(entry.id);
    };
    switch (outcome.kind) {
    case DeliveryOutcome::Kind::Delivered:
        remove();
        break;
    case DeliveryOutcome::Kind::PermanentFailure:
        if (!recordsOwn)
            record(outcome.entry);
        remove();
        break;
    case DeliveryOutcome::Kind::LoginRefused:
        // One entry: every later alert on this login waits in the outbox, untried.
        if (!recordsOwn)
            record(outcome.entry);
        if (channel)
            m_refusedLogins.insert(channel->LoginKey());
        if (!entry.id.empty())
            m_outbox.Reschedule(entry.id, Now());
        break;
    case DeliveryOutcome::Kind::TemporaryFailure: {
        // The first failure of an alert is told; its later ones would only repeat it.
        if (!recordsOwn && entry.attempts <= 1)
            record(outcome.entry);
        const std::int64_t now = Now();
        if (entry.id.empty())
            break;
        // Measured from the alert's creation and not from its last attempt, and tested only after
        // a failure, so an old entry still gets one more attempt first.
        if (now - entry.created >= m_timing.giveUpAfter.count()) {
            m_recordError("The alert \"" + AlertText::Title(entry.alert) + "\" to " +
                          (channel ? channel->Name() : std::string("a channel no longer listed")) +
                          " was dropped: it could not be delivered for " +
                          std::to_string(m_timing.giveUpAfter.count() / 3600) + " hours.");
            remove();
            break;
        }
        std::int64_t delay = Backoff(entry.attempts);
        // The server's wish can lengthen the delay but never shorten it: with a backoff of 60 and
        // a wish for 300 it is 300, with a wish for 10 it stays 60.
        if (outcome.retryAfter)
            delay = std::max<std::int64_t>(delay, outcome.retryAfter->count());
        m_outbox.Reschedule(entry.id, now + delay);
        break;
    }
    }
    ScheduleNext();
}

// Doubles with each attempt up to a limit. With a first delay of 60 and a longest of 3600, attempt
// 1 gives 60, attempt 3 gives 240, and attempt 7 reaches 3840 and is cut to 3600. Doubling stops
// at the limit, so a high count cannot overflow.
std::int64_t OutboxSender::Backoff(int attempts) const {
    std::int64_t delay = m_timing.firstRetry.count();
    for (int i = 1; i < attempts && delay < m_timing.longestRetry.count(); ++i)
        delay *= 2;
    return std::min<std::int64_t>(delay, m_timing.longestRetry.count());
}

std::optional<std::int64_t> OutboxSender::QuietEnd(const AlertChannel& channel,
                                                   std::int64_t now) const {
    const std::string quiet = channel.Quiet();
    if (quiet.empty())
        return std::nullopt;
    const std::optional<QuietHours> hours = QuietHours::Parse(quiet);
    // A text that does not parse counts as no quiet hours, so the alert goes out instead of
    // waiting.
    return hours ? hours->EndIfQuiet(now) : std::nullopt;
}

// False for an unlisted channel as well, so such entries do not set the timer; TryDue lets them
// through by a test of its own in order to drop them.
bool OutboxSender::MayTry(const Outbox::Entry& entry) const {
    const AlertChannel* channel = m_channels.Find(entry.channel);
    return channel && !m_refusedLogins.count(channel->LoginKey());
}

void OutboxSender::TryDue(bool evenIfNotDue) {
    if (m_shutdown)
        return;
    const std::int64_t now = Now();
    std::string problem;
    // What falls in its channel's quiet hours waits for their end.
    m_outbox.Defer(
        now,
        [this, now](const Outbox::Entry& entry) -> std::optional<std::int64_t> {
            const AlertChannel* channel = m_channels.Find(entry.channel);
            return channel ? QuietEnd(*channel, now) : std::nullopt;
        },
        &problem);
    // An entry of a channel no longer listed is claimed too, to be dropped.
    const std::vector<Outbox::Entry> due = m_outbox.ClaimDue(
        now,
        [this, now](const Outbox::Entry& entry) {
            const AlertChannel* channel = m_channels.Find(entry.channel);
            // Quiet hours are asked again although Defer has just moved such entries, because
            // evenIfNotDue ignores due times and would otherwise claim them.
            return !channel || (MayTry(entry) && !QuietEnd(*channel, now));
        },
        &problem, evenIfNotDue);
    if (!problem.empty())
        Report(problem);
    // These are copies and the outbox is unlocked again, so an outcome that arrives during Send
    // can remove or reschedule its entry.
    for (const Outbox::Entry& entry : due) {
        if (AlertChannel* channel = m_channels.Find(entry.channel)) {
            Attempt(*channel, entry);
            continue;
        }
        m_recordError("The alert \"" + AlertText::Title(entry.alert) +
                      "\" was dropped: its alert channel is no longer listed.");
        m_outbox.Remove(entry.id);
    }
    ScheduleNext();
}

void OutboxSender::ScheduleNext() {
    if (m_shutdown)
        return;
    const std::int64_t now = Now();
    // Another program may add to the outbox or end its claims: look again at least hourly.
    std::int64_t wait = 3600;
    // Kept between 0 and 3600 seconds: an entry 5000 seconds away waits for a later look, and an
    // overdue one fires the timer at once. Starting the timer replaces the wait that was running.
    if (const std::optional<std::int64_t> next =
            m_outbox.NextDue(now, [this](const Outbox::Entry& entry) { return MayTry(entry); }))
        wait = std::clamp<std::int64_t>(*next - now, 0, wait);
    m_timer.start(std::chrono::milliseconds(wait * 1000));
}

void OutboxSender::Report(const std::string& problem) {
    // Told once for the life of the sender, since every further alert would meet the same trouble.
    if (m_toldUnwritable)
        return;
    m_toldUnwritable = true;
    m_recordError("The outbox " + Outbox::Path() + " could not be used (" + problem +
                  "): alerts that fail are not kept to be tried again.");
}

void OutboxSender::Shutdown() {
    if (m_shutdown)
        return;
    // Set first, so that outcomes arriving from now on are ignored and cannot start the timer
    // again. The claims are released last, so that another program need not wait up to 300 seconds
    // for them to run out.
    m_shutdown = true;
    m_timer.stop();
    m_outbox.ReleaseClaims();
}

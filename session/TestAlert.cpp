// SPDX-License-Identifier: Apache-2.0
#include "session/TestAlert.h"

#include "session/AlertChannel.h"
#include "session/ChannelUrl.h"
#include "session/UrlChannels.h"

#include <ctime>

// Sends a fixed sample alert straight to a channel built from the URL, without the outbox, and
// passes the outcome on through finished(). Start checks the URL first, so a refused one leaves an
// earlier test's channel as it was.
TestAlert::TestAlert(QObject* parent) : QObject(parent) {}

TestAlert::~TestAlert() = default;

Alert TestAlert::Sample() {
    Alert alert;
    alert.word = kWord;
    alert.site = "Tarvolk";
    alert.line = kLine;
    alert.record = kLine;
    alert.time = std::time(nullptr);
    alert.mode = "source";
    alert.rule = "test";
    return alert;
}

bool TestAlert::Start(const std::string& url, std::string* problem) {
    const ChannelUrl parsed(url);
    if (!parsed.Valid()) {
        if (problem)
            *problem = parsed.Problem();
        return false;
    }
    // Comes before the assignment below, which destroys the earlier channel.
    if (m_channel)
        m_channel->Shutdown();
    m_channel = UrlChannels::Make(parsed);
    m_channel->Send(Sample(), [this](DeliveryOutcome outcome) {
        // No OutboxSender stands behind a test to try it again.
        outcome.entry = DeliveryEntry::WithoutRetry(std::move(outcome.entry));
        Q_EMIT finished(outcome);
    });
    return true;
}

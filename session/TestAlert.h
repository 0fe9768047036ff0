// SPDX-License-Identifier: Apache-2.0
#pragma once
// One test alert sent to one channel URL, for the Test button of the Alert Channels dialog and
// `tarvolk-cli --test-channel`: the channel is made for the test alone, so nothing reaches a
// run's error list; finished() says how it ended. Main thread only.

#include "session/Alert.h"
#include "session/DeliveryOutcome.h"

#include <QObject>

#include <memory>
#include <string>

class AlertChannel;

class TestAlert : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kWord = "Test alert";
    static constexpr const char* kLine =
        "Test alert from Tarvolk: alerts reach you through this channel.";

    explicit TestAlert(QObject* parent = nullptr);
    ~TestAlert() override;

    // Sends the test alert to `url` (as the user wrote it). False, with the reason, when the
    // URL cannot be used; finished() follows otherwise.
    bool Start(const std::string& url, std::string* problem = nullptr);
    // The alert a test sends.
    static Alert Sample();

Q_SIGNALS:
    void finished(const DeliveryOutcome& outcome);

private:
    std::unique_ptr<AlertChannel> m_channel;
};

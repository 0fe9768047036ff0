// SPDX-License-Identifier: Apache-2.0
#pragma once
// mqtt:// and mqtts://[USER:PASS@]HOST[:PORT]/TOPIC: each alert is one message on an MQTT
// broker (the JSON object of the json channel, QoS 1, not retained), through libmosquitto. A
// delivery runs on a thread of its own (libmosquitto's connect and name look-up block), bounded
// in time and ended early by Shutdown; its outcome comes back to the main thread. mqtts checks
// the broker's certificate against the system's store and its host name. Made, used and
// destroyed on the main thread; the destructor joins every delivery thread.

#include "session/AlertChannel.h"
#include "session/ChannelUrl.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <thread>

class MqttChannel : public AlertChannel {
public:
    static constexpr std::chrono::seconds kDeliveryTimeout{30};
    static constexpr std::size_t kLineLimit = 4096;

    explicit MqttChannel(ChannelUrl url);
    ~MqttChannel() override;

    std::string Name() const override { return m_url.Masked(); }
    std::string Key() const override { return m_url.Text(); }
    bool ForEscalation() const override { return m_url.ForEscalation(); }
    std::string Quiet() const override { return m_url.Option(ChannelUrl::kQuiet).value_or(""); }
    void Send(const Alert& alert, Done done) override;
    bool IsBusy() const override { return !m_deliveries.empty(); }
    void Shutdown() override;

private:
    struct Delivery {
        std::thread thread;
        bool ended = false; // main thread only
    };

    // The whole exchange, on the delivery's thread; never throws.
    static DeliveryOutcome Publish(const ChannelUrl& url, const std::string& name,
                                   const QByteArray& payload, const std::atomic<bool>& stop);
    void Reap();

    ChannelUrl m_url;
    QObject m_context; // where the delivery threads' outcomes are handled
    std::atomic<bool> m_stop{false};
    std::list<Delivery> m_deliveries;
};

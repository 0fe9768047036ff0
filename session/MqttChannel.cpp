// SPDX-License-Identifier: Apache-2.0
#include "session/MqttChannel.h"

#include "session/AlertText.h"

#include <QByteArray>
#include <QMetaObject>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// What the callbacks of one exchange leave for the thread that runs it (the same thread:
// libmosquitto calls them inside mosquitto_loop).
struct Exchange {
    int connack = -1; // the broker's answer to CONNECT; -1 while none came
    int messageId = -1;
    bool published = false;
    bool disconnected = false;
};

struct MosquittoDeleter {
    void operator()(mosquitto* client) const { mosquitto_destroy(client); }
};

std::string Head(const std::string& name) {
    return "The alert channel " + name + " ";
}

DeliveryOutcome Temporary(const std::string& name, const std::string& why) {
    return DeliveryOutcome::Failed(DeliveryOutcome::Kind::TemporaryFailure,
                                   Head(name) + why + std::string(DeliveryEntry::kTriedAgain));
}

DeliveryOutcome Permanent(const std::string& name, const std::string& why) {
    return DeliveryOutcome::Failed(DeliveryOutcome::Kind::PermanentFailure, Head(name) + why + ".");
}

// A failed call of libmosquitto: the system's reason where it has one.
std::string Reason(int result) {
    if (result == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(result);
}

} // namespace

MqttChannel::MqttChannel(ChannelUrl url) : m_url(std::move(url)) {
    // Not thread-safe itself: once, from the main thread, before any delivery thread.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
}

MqttChannel::~MqttChannel() {
    Shutdown();
}

void MqttChannel::Send(const Alert& alert, Done done) {
    Reap();
    m_deliveries.emplace_back();
    Delivery* delivery = &m_deliveries.back();
    const QByteArray payload = AlertText::Json(alert, kLineLimit);
    delivery->thread = std::thread(
        [this, delivery, url = m_url, name = Name(), payload, done = std::move(done)]() mutable {
            const DeliveryOutcome outcome = Publish(url, name, payload, m_stop);
            // The outcome is the main thread's to hand on; the thread is joined there.
            QMetaObject::invokeMethod(
                &m_context,
                [this, delivery, outcome, done = std::move(done)] {
                    // After Shutdown the delivery is gone (joined) and nothing is told.
                    if (m_stop)
                        return;
                    delivery->ended = true;
                    Reap();
                    if (done)
                        done(outcome);
                },
                Qt::QueuedConnection);
        });
}

void MqttChannel::Reap() {
    for (auto it = m_deliveries.begin(); it != m_deliveries.end();) {
        if (it->ended) {
            it->thread.join();
            it = m_deliveries.erase(it);
        } else {
            ++it;
        }
    }
}

void MqttChannel::Shutdown() {
    m_stop = true;
    for (Delivery& delivery : m_deliveries)
        if (delivery.thread.joinable())
            delivery.thread.join();
    m_deliveries.clear();
}

DeliveryOutcome MqttChannel::Publish(const ChannelUrl& url, const std::string& name,
                                     const QByteArray& payload, const std::atomic<bool>& stop) {
    Exchange exchange;
    std::unique_ptr<mosquitto, MosquittoDeleter> client(mosquitto_new(nullptr, true, &exchange));
    if (!client)
        return Permanent(name, "could not be set up (" + Reason(MOSQ_ERR_ERRNO) + ")");
    mosquitto_connect_callback_set(client.get(), [](mosquitto*, void* data, int result) {
        static_cast<Exchange*>(data)->connack = result;
    });
    mosquitto_publish_callback_set(client.get(), [](mosquitto*, void* data, int messageId) {
        auto* state = static_cast<Exchange*>(data);
        if (messageId == state->messageId)
            state->published = true;
    });
    mosquitto_disconnect_callback_set(client.get(), [](mosquitto*, void* data, int) {
        static_cast<Exchange*>(data)->disconnected = true;
    });
    if (url.HasLogin() && mosquitto_username_pw_set(client.get(), url.User().c_str(),
                                                    url.Password().c_str()) != MOSQ_ERR_SUCCESS)
        return Permanent(name, "could not take its login");
    if (url.IsSecure()) {
        // The system's trust store, the peer verified, its name checked (libmosquitto checks
        // the host name unless told not to, which nothing here does).
        if (mosquitto_int_option(client.get(), MOSQ_OPT_TLS_USE_OS_CERTS, 1) != MOSQ_ERR_SUCCESS ||
            mosquitto_tls_opts_set(client.get(), 1, nullptr, nullptr) != MOSQ_ERR_SUCCESS)
            return Permanent(name, "could not set up TLS");
    }

    const auto deadline = std::chrono::steady_clock::now() + kDeliveryTimeout;
    // Only the name look-up blocks here; the connection is made inside the loop below, so
    // that the deadline and the stop bound it.
    const int started = mosquitto_connect_async(client.get(), url.Host().c_str(), url.Port(),
                                                static_cast<int>(kDeliveryTimeout.count()));
    if (started == MOSQ_ERR_EAI)
        return Temporary(name, "could not be reached (the name " + url.Host() + " was not found)");
    if (started != MOSQ_ERR_SUCCESS)
        return Temporary(name, "could not be reached (" + Reason(started) + ")");

    // Runs the client until `until` holds; otherwise the failure that ended it: the loop's
    // error, or MOSQ_ERR_CONN_LOST for a connection that closed, MOSQ_ERR_UNKNOWN for the
    // deadline or the stop.
    const auto loopUntil = [&](auto until) {
        while (!until()) {
            if (stop || std::chrono::steady_clock::now() >= deadline)
                return int(MOSQ_ERR_UNKNOWN);
            if (exchange.disconnected)
                return int(MOSQ_ERR_CONN_LOST);
            const int result = mosquitto_loop(client.get(), 100, 1);
            if (result != MOSQ_ERR_SUCCESS && !until())
                return result;
        }
        return int(MOSQ_ERR_SUCCESS);
    };
    const int answered = loopUntil([&] { return exchange.connack >= 0; });
    if (answered == MOSQ_ERR_TLS)
        return Permanent(name, "could not make a secure connection (is the certificate trusted "
                               "for " +
                                   url.Host() + "?)");
    if (answered == MOSQ_ERR_UNKNOWN)
        return Temporary(name, "did not answer in time");
    if (answered != MOSQ_ERR_SUCCESS)
        return Temporary(name, "could not be reached (" + Reason(answered) + ")");
    switch (exchange.connack) {
    case 0:
        break;
    case 3:
        return Temporary(name, "is not taking connections now");
    case 4:
    case 5:
        return DeliveryOutcome::Failed(DeliveryOutcome::Kind::LoginRefused,
                                       Head(name) + "did not accept the user name or password (" +
                                           mosquitto_connack_string(exchange.connack) + ").",
                                       exchange.connack);
    default:
        return Permanent(name, std::string("refused the connection (") +
                                   mosquitto_connack_string(exchange.connack) + ")");
    }
    const std::string topic = url.Path().substr(1);
    const int queued =
        mosquitto_publish(client.get(), &exchange.messageId, topic.c_str(),
                          static_cast<int>(payload.size()), payload.constData(), 1, false);
    if (queued != MOSQ_ERR_SUCCESS)
        return Permanent(name, "could not publish to " + topic + " (" + Reason(queued) + ")");
    if (loopUntil([&] { return exchange.published; }) != MOSQ_ERR_SUCCESS)
        return Temporary(name, "did not confirm the message");
    mosquitto_disconnect(client.get());
    return DeliveryOutcome::Delivered();
}

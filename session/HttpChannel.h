// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the channels that POST to a web server share (json, ntfy): the request from the URL (its
// login as a header, never in the address), the secure forms over HTTPS with the certificate
// checked against the system's store for the URL's host name, no redirect followed, a bound on
// each request, and how the server's answer is classed: 2xx delivered; 408, 429, 5xx, a refused
// or timed-out connection, a name not found temporary (Retry-After honoured); 401 and 403 a
// refused login when the URL has one; any other answer permanent. Qt Network on the main
// thread: nothing blocks it. A subclass says what to post.

#include "session/AlertChannel.h"
#include "session/ChannelUrl.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;

class HttpChannel : public AlertChannel {
public:
    static constexpr std::chrono::seconds kRequestTimeout{30};

    ~HttpChannel() override;

    std::string Name() const override { return m_url.Masked(); }
    std::string Key() const override { return m_url.Text(); }
    bool ForEscalation() const override { return m_url.ForEscalation(); }
    std::string Quiet() const override { return m_url.Option(ChannelUrl::kQuiet).value_or(""); }
    void Send(const Alert& alert, Done done) override;
    bool IsBusy() const override { return !m_replies.empty(); }
    void Shutdown() override;

    // How an answer (`status` 0: none came, see `error`) ends a delivery to `name`.
    static DeliveryOutcome Classify(const std::string& name, int status,
                                    QNetworkReply::NetworkError error, const QByteArray& retryAfter,
                                    bool hasLogin, const std::string& errorText);
    // Retry-After as seconds from now: delta-seconds or an HTTP date.
    static std::optional<std::chrono::seconds> ParseRetryAfter(const QByteArray& value);

protected:
    struct Post {
        QUrl target;
        QByteArray contentType;
        QByteArray body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
    };

    explicit HttpChannel(ChannelUrl url);
    // The request for one alert.
    virtual Post Build(const Alert& alert) const = 0;
    // http or https, the URL's host and port, and `path` (the URL's own when empty).
    QUrl Target(const std::string& path = {}) const;
    const ChannelUrl& Url() const { return m_url; }

private:
    ChannelUrl m_url;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::vector<QNetworkReply*> m_replies; // owned by m_network until they finish
};

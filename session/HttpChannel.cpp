// SPDX-License-Identifier: Apache-2.0
#include "session/HttpChannel.h"

#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A lost connection, an unreachable host, a time-out: worth another try later.
bool IsPassingFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out ends a request so
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    // Failures that waiting does not mend, such as a failed TLS handshake, end up here and become
    // permanent in Classify.
    default:
        return false;
    }
}

} // namespace

// With the manual policy a redirect comes back as an ordinary answer: a 302 reaches Classify with
// its status and is a permanent failure.
HttpChannel::HttpChannel(ChannelUrl url)
    : m_url(std::move(url)), m_network(std::make_unique<QNetworkAccessManager>()) {
    // An alert is posted where the URL says, never where a server sends it on to.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Runs while m_replies and m_network still exist, so no reply can call back into a channel that is
// half destroyed.
HttpChannel::~HttpChannel() {
    Shutdown();
}

// Put together from single parts, without user or password, so the login cannot end up in the
// address; Send puts it in a header.
QUrl HttpChannel::Target(const std::string& path) const {
    QUrl target;
    target.setScheme(m_url.IsSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    target.setHost(FromUtf8(m_url.Host()));
    target.setPort(m_url.Port());
    target.setPath(FromUtf8(path.empty() ? m_url.Path() : path));
    return target;
}

// The subclass decides target, body and extra headers in Build; time limit, TLS, login and the
// reading of the answer are the same for every subclass. `done` runs later from the event loop,
// and not at all once Shutdown has dropped the reply.
void HttpChannel::Send(const Alert& alert, Done done) {
    const Post post = Build(alert);
    QNetworkRequest request(post.target);
    // Qt takes milliseconds as an int: 30 seconds become 30000. When it expires before any answer,
    // the request ends with OperationCanceledError and status 0, which Classify takes as
    // temporary.
    request.setTransferTimeout(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeout).count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, post.contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Tarvolk"));
    // The system's trust store and the URL's host name (Qt's defaults for a client); nothing
    // here may loosen them.
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    if (m_url.HasLogin()) {
        const QByteArray login =
            QByteArray::fromStdString(m_url.User() + ":" + m_url.Password()).toBase64();
        // A password alone (no user) is an access token.
        request.setRawHeader("Authorization",
                             m_url.User().empty()
                                 ? "Bearer " + QByteArray::fromStdString(m_url.Password())
                                 : "Basic " + login);
    }
    // Applied last, so a header from Build replaces one of the same name set above.
    for (const auto& [name, value] : post.headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = m_network->post(request, post.body);
    m_replies.push_back(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(done)] {
        // Taken out before `done` runs, so that IsBusy, asked from inside it, counts only the
        // other requests.
        m_replies.erase(std::remove(m_replies.begin(), m_replies.end(), reply), m_replies.end());
        reply->deleteLater();
        // Without an HTTP answer the attribute is empty and toInt gives 0, the value Classify
        // reads as "none came".
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const DeliveryOutcome outcome =
            Classify(Name(), status, reply->error(), reply->rawHeader("Retry-After"),
                     m_url.HasLogin(), m_url.Scrub(reply->errorString().toStdString()));
        if (done)
            done(outcome);
    });
}

// Drops the requests under way without calling their `done`. A second call finds an empty list, so
// the destructor may follow an earlier Shutdown.
void HttpChannel::Shutdown() {
    std::vector<QNetworkReply*> replies = std::move(m_replies);
    m_replies.clear();
    for (QNetworkReply* reply : replies) {
        // Must come before abort, which emits finished: the handler would otherwise run and report
        // an outcome during closing.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
}

// Uses nothing but its arguments. A status, when there is one, decides alone; `error` counts only
// for status 0. For example, 503 with Retry-After "120" is a temporary failure with retryAfter at
// 120 seconds, and 404 is permanent.
DeliveryOutcome HttpChannel::Classify(const std::string& name, int status,
                                      QNetworkReply::NetworkError error,
                                      const QByteArray& retryAfter, bool hasLogin,
                                      const std::string& errorText) {
    using Kind = DeliveryOutcome::Kind;
    const std::string head = "The alert channel " + name + " ";
    if (status >= 200 && status < 300)
        return DeliveryOutcome::Delivered();
    if (status == 0) {
        if (IsPassingFailure(error))
            return DeliveryOutcome::Failed(Kind::TemporaryFailure,
                                           head + "could not be reached (" + errorText + ")" +
                                               std::string(DeliveryEntry::kTriedAgain));
        return DeliveryOutcome::Failed(Kind::PermanentFailure,
                                       head + "could not be used (" + errorText + ").");
    }
    const std::string code = "HTTP " + std::to_string(status);
    if (status == 408 || status == 429 || status >= 500) {
        DeliveryOutcome outcome = DeliveryOutcome::Failed(
            Kind::TemporaryFailure,
            head + "asked to try later (" + code + ")" + std::string(DeliveryEntry::kTriedAgain),
            status);
        outcome.retryAfter = ParseRetryAfter(retryAfter);
        return outcome;
    }
    // Without a login in the URL there is none to refuse, so the same 401 falls through to the
    // permanent failure below.
    if ((status == 401 || status == 403) && hasLogin)
        return DeliveryOutcome::Failed(Kind::LoginRefused,
                                       head +
                                           "did not accept the user name, password or "
                                           "token (" +
                                           code + ").",
                                       status);
    return DeliveryOutcome::Failed(Kind::PermanentFailure,
                                   head + "refused the alert (" + code + ").", status);
}

// Empty and unreadable values give nullopt, which differs from 0 seconds.
std::optional<std::chrono::seconds> HttpChannel::ParseRetryAfter(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const qlonglong seconds = text.toLongLong(&number);
    // "120" gives 120 seconds. "-5" is a number too, so it ends here with nullopt and is not tried
    // as a date.
    if (number)
        return seconds >= 0 ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
    // An HTTP date, "Wed, 21 Oct 2015 07:28:00 GMT" (always GMT, English names).
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(text),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // GMT is only literal text in the format, so the parsed time carries no zone of its own. This
    // keeps the clock reading and declares it UTC: 07:28 stays 07:28.
    when.setTimeZone(QTimeZone::utc());
    if (!when.isValid())
        return std::nullopt;
    // A date already past gives 0, not a negative wait.
    return std::chrono::seconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when)));
}

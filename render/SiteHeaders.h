// SPDX-License-Identifier: Apache-2.0
#pragma once
// The site's own request headers (its options' `header` lines) in the page renderer: set on
// every request the page makes to its own host, as the fetcher sends them with its requests.
// A header the site options would refuse (one that carries a secret or breaks the request's
// framing) is left out. Installed on one page; the browser calls it on the helper's main thread.
// It holds nothing that changes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class QUrl;

class SiteHeaders : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // `headers` are "Name: value" lines, for the requests to the host of `page`.
    SiteHeaders(const QUrl& page, const QList<QByteArray>& headers, QObject* parent);

    bool IsEmpty() const { return m_headers.isEmpty(); }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const QString m_host;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

// SPDX-License-Identifier: Apache-2.0
#include "render/SiteHeaders.h"

#include "core/SiteOptions.h"

#include <QUrl>

SiteHeaders::SiteHeaders(const QUrl& page, const QList<QByteArray>& headers, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_host(page.host().toLower()) {
    for (const QByteArray& line : headers) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !SiteOptions::HeaderProblem(line.toStdString()).empty())
            continue;
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
}

void SiteHeaders::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // Other hosts (a script's CDN, an advertiser) never see what the user set for this site.
    if (m_host.isEmpty() || info.requestUrl().host().toLower() != m_host)
        return;
    for (const auto& [name, value] : m_headers)
        info.setHttpHeader(name, value);
}

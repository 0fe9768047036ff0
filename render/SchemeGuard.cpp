// SPDX-License-Identifier: Apache-2.0
#include "render/SchemeGuard.h"

#include <QDir>
#include <QUrl>

// Puts Qt's addresses and resource types into the terms of PageAccess and blocks a request that
// its rules do not allow. With a page given, requests are measured against m_page; without one,
// against their first-party address, and AllowsNavigation returns false.
SchemeGuard::SchemeGuard(const QUrl& page, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_page(AddressOf(page)) {}

SchemeGuard::SchemeGuard(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

PageAccess::Address SchemeGuard::AddressOf(const QUrl& url) {
    PageAccess::Address address;
    address.scheme = url.scheme().toLower().toStdString();
    address.host = url.host().toStdString();
    // Cleaned so that two spellings of one file compare equal: /a/../b.html becomes /b.html. Other
    // addresses leave the path empty.
    if (url.isLocalFile())
        address.path = QDir::cleanPath(url.toLocalFile()).toStdString();
    return address;
}

bool SchemeGuard::AllowsNavigation(const QUrl& url) const {
    return m_page && PageAccess::Allows(*m_page, AddressOf(url), PageAccess::Use::Navigation);
}

void SchemeGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    using PageAccess::Use;
    Use use = Use::Resource;
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        if (!m_page)
            return;
        use = Use::Navigation;
        break;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        // A frame loads a document of its own, so it is judged as a navigation, not as a resource.
        use = Use::Navigation;
        break;
    case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
        use = Use::WebSocket;
        break;
    default:
        break;
    }
    const PageAccess::Address page = m_page ? *m_page : AddressOf(info.firstPartyUrl());
    if (!PageAccess::Allows(page, AddressOf(info.requestUrl()), use))
        info.block(true);
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Keeps the requests of a page in one of the program's browsers to what it may reach
// (PageAccess): a local page to its own file, a web page to the web and a web socket home;
// every other request (a file read by a web page, any network for a local page, an ftp: frame,
// a custom scheme) is blocked before it is made. Installed on a page or its profile; the
// browser calls it on the main thread. It holds nothing that changes.

#include "core/PageAccess.h"

#include <QWebEngineUrlRequestInterceptor>

#include <optional>

class QUrl;

class SchemeGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // For the one page loaded from `page` (the page renderer's): every request, its own
    // navigations too, is measured against that address.
    SchemeGuard(const QUrl& page, QObject* parent);
    // For a view that shows one page after another (the window's page pane): each request is
    // measured against the top document it is made for; the top documents' own loads are the
    // page's navigation check to allow.
    explicit SchemeGuard(QObject* parent);

    // An address as the rules see it.
    static PageAccess::Address AddressOf(const QUrl& url);

    // True when the page of the first constructor, or one of its frames, may go to `url`.
    bool AllowsNavigation(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const std::optional<PageAccess::Address> m_page;
};

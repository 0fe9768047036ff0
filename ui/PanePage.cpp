// SPDX-License-Identifier: Apache-2.0
#include "ui/PanePage.h"

#include "core/PageAccess.h"
#include "render/SchemeGuard.h"

#include <QWebEngineSettings>

PanePage::PanePage(QObject* parent) : QWebEnginePage(parent) {
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setDefaultTextEncoding(QStringLiteral("utf-8"));
    setUrlRequestInterceptor(new SchemeGuard(this));
}

bool PanePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const std::string scheme = url.scheme().toLower().toStdString();
    if (isMainFrame) {
        switch (type) {
        case NavigationTypeTyped:
            // The program's own: a site's page, pgmatch.html, or the built-in page.
            return PageAccess::IsPageScheme(scheme) || scheme == "data";
        case NavigationTypeReload:
        case NavigationTypeBackForward:
            return true; // a page that was shown before
        case NavigationTypeRedirect:
            // The server's answer to a page being loaded: from the web, to the web.
            return PageAccess::IsPageScheme(scheme) && scheme != "file";
        default:
            break;
        }
    }
    return PageAccess::Allows(SchemeGuard::AddressOf(this->url()), SchemeGuard::AddressOf(url),
                              PageAccess::Use::Navigation);
}

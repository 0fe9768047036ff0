// SPDX-License-Identifier: Apache-2.0
#pragma once
// Keeps a rendered page to the schemes a page may use: http and https, the web socket and
// in-page schemes (data:, blob:), and local files only for a page that is itself a local file.
// Anything else (an ftp: frame, a custom scheme that would start another program) is blocked
// before a request is made. Installed on the renderer's profile; the browser calls it on its
// own threads, so it holds nothing that changes.

#include <QWebEngineUrlRequestInterceptor>

class SchemeGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    SchemeGuard(bool pageIsLocalFile, QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent), m_bLocalFile(pageIsLocalFile) {}

    // True when a page (a local file, or not) may request an address of the given scheme.
    static bool Allows(bool pageIsLocalFile, const QString& scheme);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const bool m_bLocalFile;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The page renderer's loop: reads requests, one a line, from its input (an address, and whether
// the kept login goes with it), renders each in a SettledPage of its own in turn, and writes each
// answer (RenderProtocol) to its output as soon as the page is done, so that one browser serves a
// whole run. The program ends once its input has ended and the pages asked for are answered. Lives
// on the main thread of the helper; owns the page being rendered.

#include "render/SettledPage.h"

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

class QUrl;

class PageServer : public QObject {
    Q_OBJECT
public:
    // `cookieFile`, when given, is the kept login's cookie file (CookieJar), read again for each
    // page that is to carry the login.
    PageServer(int input, int output, const SettledPage::Options& options, const char* cookieFile);
    ~PageServer() override;

    // Writes one answer; false when the output is gone.
    static bool Write(int output, const SettledPage::Outcome& outcome);
    // The kept login's cookies that a request to the page's host carries, for the browser's
    // store. No file, or one that cannot be read, gives none: the page is then read as without
    // a login.
    static QList<QNetworkCookie> KeptCookies(const char* file, const QUrl& url);

private:
    void OnReadable();
    void Next();
    void OnFinished();

    const int m_input;
    const int m_output;
    const SettledPage::Options m_options;
    const QByteArray m_cookieFile; // empty: none
    QSocketNotifier m_readable;
    QByteArray m_pending;        // addresses read and not yet rendered
    QList<QByteArray> m_headers; // for the next page
    bool m_inputEnded = false;
    std::unique_ptr<SettledPage> m_page;
};

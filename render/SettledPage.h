// SPDX-License-Identifier: Apache-2.0
#pragma once
// One page loaded in the browser engine off screen, in a desktop-sized view, its scripts run,
// and its visible text taken once it has settled: the load has finished, no request or short
// timer of the page is pending and the document has not changed for a quiet time, or the
// settle time after the first load is over (a page that never stops changing is taken as it is
// then). A page whose load does not finish in the load
// time is not taken. The profile is the page's own and off the record (nothing is written to
// disk, nothing is shared with another page); the page reaches only what SchemeGuard allows,
// and images, plugins, pop-ups, dialogs, permissions and other programs' schemes are refused.
// Lives on the main thread of the helper; it owns its view, page and profile.

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class SchemeGuard;
class SiteHeaders;

class SettledPage : public QObject {
    Q_OBJECT
public:
    struct Options {
        int loadTimeoutMs = 30000;
        int quietMs = 50;
        int settleMs = 5000;
        qint64 maxBytes = qint64{256} << 20; // of text
        // Set in the profile's cookie store before the page loads (the kept login).
        QList<QNetworkCookie> cookies;
        // "Name: value" lines set on the requests to the page's own host (SiteHeaders).
        QList<QByteArray> headers;
        // Whether the answer carries the cookies of the page's host as the page left them.
        bool reportCookies = false;
    };

    // The size of the view the page is laid out in: a common desktop screen, so that what
    // depends on the width (a menu shown only on wide screens) is as a reader sees it.
    static constexpr int kViewWidth = 1920;
    static constexpr int kViewHeight = 1080;

    // What became of the page: a header word of RenderProtocol, its detail (the HTTP status or
    // the reason) and, for a rendered page, its text.
    struct Outcome {
        const char* kind = nullptr;
        QByteArray detail;
        QByteArray text;
        // Of a rendered page: the address it ended at when that is not the one asked for, and,
        // when asked for, its host's cookies as lines of the cookie file (secrets: they go to
        // the worker only).
        QByteArray finalUrl;
        QList<QByteArray> cookies;
    };

    SettledPage(const QUrl& url, const Options& options, QObject* parent = nullptr);
    ~SettledPage() override;

    void Start();
    const Outcome& Result() const { return m_outcome; }

Q_SIGNALS:
    void Finished();

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void Settle();
    void Poll();
    void TakeText();
    void Finish(const char* kind, const QByteArray& detail, const QByteArray& text = {});
    void KeepCookie(const QNetworkCookie& cookie, bool added);
    QList<QByteArray> HostCookies() const;

    const QUrl m_url;
    const Options m_options;
    SchemeGuard* m_guard = nullptr;         // owned by this object
    SiteHeaders* m_siteHeaders = nullptr;   // owned by this object
    QWebEngineProfile* m_profile = nullptr; // owned by this object, outlives the page
    QWebEnginePage* m_page = nullptr;       // deleted before the profile, after the view
    std::unique_ptr<QWebEngineView> m_view;
    QTimer m_deadline;    // the load time
    QTimer m_settleBound; // the settle time, from the end of the first load
    QTimer m_poll;
    bool m_hasDocument = false; // a load has finished: there is a text to take
    bool m_loading = false;     // another load is under way
    bool m_pollPending = false;
    bool m_taking = false;
    int m_status = 0;
    unsigned m_generation = 0;       // a new load makes the answers to earlier questions stale
    QList<QNetworkCookie> m_cookies; // what the page's store holds now
    Outcome m_outcome;
};

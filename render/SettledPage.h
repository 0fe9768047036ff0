// SPDX-License-Identifier: Apache-2.0
#pragma once
// One page loaded in the browser engine off screen, its scripts run, and its visible text
// taken once it has settled: the load has finished and the document has not changed for a
// quiet time, or the settle time after the load is over (a page that never stops changing is
// taken as it is then). A page whose load does not finish in the load time is not taken. The
// profile is off the record (nothing is written to disk), images, plugins, pop-ups, dialogs,
// permissions and other programs' schemes are refused. Lives on the main thread of the helper;
// it owns its profile and page.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class SchemeGuard;

class SettledPage : public QObject {
    Q_OBJECT
public:
    struct Options {
        int loadTimeoutMs = 30000;
        int quietMs = 500;
        int settleMs = 5000;
        qint64 maxBytes = qint64{256} << 20; // of text
    };

    // What became of the page: a header word of RenderProtocol, its detail (the HTTP status or
    // the reason) and, for a rendered page, its text.
    struct Outcome {
        const char* kind = nullptr;
        QByteArray detail;
        QByteArray text;
    };

    SettledPage(const QUrl& url, const Options& options, QObject* parent = nullptr);
    ~SettledPage() override;

    void Start();
    const Outcome& Result() const { return m_outcome; }

Q_SIGNALS:
    void Finished();

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void Poll();
    void TakeText();
    void Finish(const char* kind, const QByteArray& detail, const QByteArray& text = {});

    const QUrl m_url;
    const Options m_options;
    SchemeGuard* m_guard = nullptr;         // owned by this object
    QWebEngineProfile* m_profile = nullptr; // owned by this object, outlives the page
    QWebEnginePage* m_page = nullptr;       // owned by the profile's lifetime order below
    QTimer m_deadline;
    QTimer m_poll;
    QElapsedTimer m_sinceLoaded;
    bool m_bLoaded = false;
    bool m_bPollPending = false;
    int m_status = 0;
    unsigned m_generation = 0; // a new load makes the answers to earlier questions stale
    Outcome m_outcome;
};

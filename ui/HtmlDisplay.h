// SPDX-License-Identifier: Apache-2.0
#pragma once
// The bottom pane: an embedded browser that shows the data directory's pgmatch.html at start-up
// and when a run starts, and the page of the current site after a hit. The page is only shown,
// never written; when it is missing a small built-in page stands in for the browser's error.
// Its pages keep to what PanePage allows them.
// Where the browser engine may not start (as root, BrowserEngine), the pane holds a note that
// says why instead, and showing a page does nothing.

#include <QUrl>
#include <QWidget>

class CWexDoc;
class QLabel;
class QWebEngineView;

class CHtmlDisplay : public QWidget {
    Q_OBJECT
public:
    CHtmlDisplay(CWexDoc& doc, QWidget* parent);

    // WM_SHOW_MATCH: SHOW_LOCAL_PAGE, SHOW_CURRENT_SITE; other values do nothing.
    void OnShowMatch(int wParam);
    void OnInitialUpdate() { ShowLocalPage(); }
    // Shows a site's page (a clicked notification, a site of the history); nothing without a
    // browser.
    void ShowSite(const QString& address);
    // Marks `text` in the page of `address` with the browser's find-in-page (every match
    // highlighted): at once when that page is shown and loaded, else once it has loaded. The
    // latest call wins; showing another page forgets it.
    void MarkFound(const QString& address, const QString& text);

    static QString LocalPagePath();

    // The browser, or null where it may not start.
    QWebEngineView* WebView() const { return m_view; }
    // The note shown instead of the browser, or null.
    QLabel* Notice() const { return m_notice; }
    // The address shown; empty without a browser.
    QUrl url() const;

Q_SIGNALS:
    // The browser finished loading a page (true) or gave up on it (false).
    void loadFinished(bool ok);

private:
    void ShowLocalPage();
    void Load(const QString& address);
    void OnLoaded(bool ok);

    CWexDoc& m_doc;
    // Owned through Qt's parent links; exactly one of them exists.
    QWebEngineView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    QString m_shown; // the address loaded last; empty for the local page
    bool m_loading = false;
    QString m_markFor; // the page whose text is to be marked, and the text
    QString m_mark;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The page of the window's page pane, which shows the data directory's pgmatch.html and the
// pages of sites: every page it shows keeps to PageAccess (a local page reads nothing but its
// own file and reaches no network; a web page reaches the web and opens a web socket only to
// its own host), whatever the browser engine's defaults would let it do, and a page that names
// no charset is read as UTF-8, as the match modes read it. Owned by its view, on the main
// thread; its request guard is its child and is called on the main thread too.

#include <QWebEnginePage>

class PanePage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit PanePage(QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The help page in a window of the program's own browser, for where the desktop has no browser
// to open it in. A top-level window owned by the main frame; only made where the browser engine
// may start (BrowserEngine).

#include <QMainWindow>
#include <QUrl>

class QWebEngineView;

class HelpBrowserWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpBrowserWindow(QWidget* owner);

    // Loads the page and brings the window to the front.
    void ShowPage(const QUrl& page);
    QUrl url() const;

private:
    QWebEngineView* m_view = nullptr; // owned through Qt's parent links
};

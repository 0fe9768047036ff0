// SPDX-License-Identifier: Apache-2.0
#pragma once
// The bottom pane: an embedded browser that shows the data directory's pgmatch.html at start-up
// and when a run starts, and the page of the current site after a hit. The page is only shown,
// never written; when it is missing a small built-in page stands in for the browser's error.

#include <QWebEngineView>

class CWexDoc;

class CHtmlDisplay : public QWebEngineView {
    Q_OBJECT
public:
    CHtmlDisplay(CWexDoc& doc, QWidget* parent);

    // WM_SHOW_MATCH: SHOW_LOCAL_PAGE, SHOW_CURRENT_SITE; other values do nothing.
    void OnShowMatch(int wParam);
    void OnInitialUpdate() { ShowLocalPage(); }

    static QString LocalPagePath();

private:
    void ShowLocalPage();

    CWexDoc& m_doc;
};

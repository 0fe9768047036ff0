// SPDX-License-Identifier: Apache-2.0
#pragma once
// The per-site status of the run in a dockable pane, hidden until the user asks for it (View >
// Site Status): for each site its last check, how long it took, the HTTP status, the bytes
// read, its failures in a row, its last new record and its last error.

#include <QDockWidget>

class QTableWidget;
class SiteStatusTable;

class SiteStatusView : public QDockWidget {
    Q_OBJECT
public:
    explicit SiteStatusView(QWidget* parent);

    void Show(const SiteStatusTable& table);
    QTableWidget* Table() const { return m_table; }

    enum Column { SITE, LAST_CHECK, TOOK, HTTP, BYTES, FAILURES, LAST_MATCH, LAST_ERROR };

private:
    QTableWidget* m_table = nullptr; // owned through Qt's parent links
};

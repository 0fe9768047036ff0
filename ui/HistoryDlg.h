// SPDX-License-Identifier: Apache-2.0
#pragma once
// "History": the kept history of match records (HistoryFile), newest first, in a table of time,
// site, word and line, with a filter by word or site and a way to open a record's site. The
// entries are read once, when the dialog is made; the history is not changed.

#include "core/HistoryEntry.h"

#include <QDialog>

#include <vector>

class HistoryFile;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class HistoryDlg : public QDialog {
    Q_OBJECT
public:
    HistoryDlg(const HistoryFile& history, QWidget* parent);

    // Only the rows whose word or site holds the text (letter case ignored); empty: all.
    void SetFilter(const QString& text);
    // The site of the selected row, or an empty text.
    QString SelectedSite() const;

Q_SIGNALS:
    // Open Site, or a double-click on a row.
    void OpenSite(const QString& address);

private:
    void Fill();
    void UpdateButtons();

    std::vector<HistoryEntry> m_entries; // newest first
    // Owned through Qt's parent links.
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_open = nullptr;
};

// SPDX-License-Identifier: Apache-2.0
#include "ui/HistoryDlg.h"

#include "core/HistoryFile.h"
#include "engine/match/MatchRecord.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the kept records in a table that can be filtered, and asks for a record's site to be
// opened. The constructor reads the history once into m_entries, and Fill turns that into rows.
// From then on SetFilter only hides and shows rows, and each change of filter or selection ends in
// UpdateButtons. The dialog opens nothing itself: it emits OpenSite with the text of the site
// column.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The page line of a record: what follows the head "WORD found at SITE in the following html
// text: ", or the whole record when it does not start so.
QString LineOf(const HistoryEntry& entry) {
    const std::string head = entry.word + MatchRecord::kFoundAt + entry.site + MatchRecord::kInText;
    return Q(entry.record.starts_with(head) ? entry.record.substr(head.size()) : entry.record);
}

} // namespace

HistoryDlg::HistoryDlg(const HistoryFile& history, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("History"));
    m_entries = history.Read();
    // Turns the order of the file round, so its last entry becomes the top row.
    std::reverse(m_entries.begin(), m_entries.end());

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(tr("Filter by word or site"));
    m_filter->setClearButtonEnabled(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("entries"));
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({tr("Time"), tr("Site"), tr("Word"), tr("Line")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_open = buttons->addButton(tr("Open Site"), QDialogButtonBox::ActionRole);
    m_open->setObjectName(QStringLiteral("open"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);
    layout->addWidget(buttons);
    resize(900, 500);

    connect(m_filter, &QLineEdit::textChanged, this, &HistoryDlg::SetFilter);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &HistoryDlg::UpdateButtons);
    // Works on the row that was clicked, whatever the column; column 1 holds the site.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const QTableWidgetItem* site = m_table->item(row, 1))
            Q_EMIT OpenSite(site->text());
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (const QString site = SelectedSite(); !site.isEmpty())
            Q_EMIT OpenSite(site);
    });
    // Close has the reject role in a button box, so it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Fill();
    m_filter->setFocus();
}

// Row n shows m_entries[n], with four items in each row. SetFilter and SelectedSite rely on that
// and use the items without a null check.
void HistoryDlg::Fill() {
    m_table->setRowCount(static_cast<int>(m_entries.size()));
    int row = 0;
    for (const HistoryEntry& entry : m_entries) {
        const QString cells[] = {Q(entry.time), Q(entry.site), Q(entry.word), LineOf(entry)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The line column shows only part of a record, so its tooltip gives the whole of it.
            item->setToolTip(column == 3 ? Q(entry.record) : cells[column]);
            // The table takes ownership of the item.
            m_table->setItem(row, column, item);
        }
        ++row;
    }
    m_table->resizeColumnsToContents();
    // Brings the hidden rows, the count and the button in line with the new rows.
    SetFilter(m_filter->text());
}

// Serves both typing in the field and a call with a text from code. In the second case setText
// leads to a nested call, which finds the field already equal and so goes no deeper.
void HistoryDlg::SetFilter(const QString& text) {
    if (m_filter->text() != text)
        m_filter->setText(text); // comes back here through textChanged
    const QString wanted = text.trimmed();
    int shown = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // Looks in the site and the word, not in the time or the line. Blanks around the text are
        // ignored, and blanks alone show every row.
        const bool match = wanted.isEmpty() ||
                           m_table->item(row, 1)->text().contains(wanted, Qt::CaseInsensitive) ||
                           m_table->item(row, 2)->text().contains(wanted, Qt::CaseInsensitive);
        m_table->setRowHidden(row, !match);
        shown += match ? 1 : 0;
    }
    m_count->setText(m_entries.empty() ? tr("No records have been kept yet.")
                                       : tr("%1 of %2 records").arg(shown).arg(m_entries.size()));
    // Hiding a row may take the selected one out of sight, so the button is checked again.
    UpdateButtons();
}

// The site of the selected row, or empty when there is none. A row hidden by the filter does not
// count, so Open Site cannot act on a record the user does not see.
QString HistoryDlg::SelectedSite() const {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    for (const QTableWidgetItem* item : selected) {
        if (!m_table->isRowHidden(item->row()))
            return m_table->item(item->row(), 1)->text();
    }
    return {};
}

void HistoryDlg::UpdateButtons() {
    m_open->setEnabled(!SelectedSite().isEmpty());
}

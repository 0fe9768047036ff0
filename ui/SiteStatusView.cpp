// SPDX-License-Identifier: Apache-2.0
#include "ui/SiteStatusView.h"

#include "session/SiteStatusTable.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>

// Lays out the rows of a SiteStatusTable as a read-only grid of text inside a dock. The
// constructor builds the empty grid once, and each Show call then rewrites its cells from the
// table passed in, to which the view keeps no reference. The header labels, the order of the cells
// in Show and the Column enum must stay in step.
SiteStatusView::SiteStatusView(QWidget* parent) : QDockWidget(tr("Site Status"), parent) {
    // QMainWindow matches docks to a saved layout by this name, so changing it loses the saved
    // position.
    setObjectName(QStringLiteral("siteStatus"));
    m_table = new QTableWidget(this);
    m_table->setColumnCount(8);
    m_table->setHorizontalHeaderLabels({tr("Site"), tr("Last check"), tr("Took"), tr("HTTP"),
                                        tr("Bytes"), tr("Failures in a row"), tr("Last match"),
                                        tr("Last error")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    setWidget(m_table);
}

void SiteStatusView::Show(const SiteStatusTable& table) {
    const auto& rows = table.Rows();
    m_table->setRowCount(static_cast<int>(rows.size()));
    const QLocale locale;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SiteStatusTable::Row& row = rows[static_cast<std::size_t>(r)];
        const auto time = [](std::time_t moment) {
            return QString::fromStdString(SiteStatusTable::LocalTime(moment));
        };
        const QString cells[] = {
            QString::fromStdString(row.address),
            row.checked ? time(row.lastCheck) : tr("not yet"),
            row.checked ? tr("%1 s").arg(locale.toString(row.tookMs / 1000.0, 'f', 2)) : QString(),
            row.checked && row.httpStatus ? QString::number(row.httpStatus) : QString(),
            row.checked ? locale.toString(static_cast<qulonglong>(row.bytes)) : QString(),
            row.checked ? QString::number(row.failuresInRow) : QString(),
            row.lastMatch ? time(row.lastMatch) +
                                (row.records > 1 ? tr(" (%1 records)").arg(row.records) : QString())
                          : QString(),
            row.lastError.empty() ? QString()
                                  : time(row.lastErrorAt) + QStringLiteral(": ") +
                                        QString::fromStdString(row.lastError),
        };
        for (int column = 0; column < 8; ++column) {
            QTableWidgetItem* item = m_table->item(r, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(r, column, item);
            }
            item->setText(cells[column]);
            item->setToolTip(cells[column]);
        }
    }
    // Every column but the last fits its contents; the last keeps taking the rest of the width,
    // which resizing it to its contents would stop until the pane is resized.
    for (int column = 0; column + 1 < m_table->columnCount(); ++column)
        m_table->resizeColumnToContents(column);
}

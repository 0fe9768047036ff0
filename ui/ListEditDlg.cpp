// SPDX-License-Identifier: Apache-2.0
#include "ListEditDlg.h"

#include "DropDownComboBox.h"
#include "StringList.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CListEditDlg::CListEditDlg(QWidget* parent, const QString& caption, const QString& prompt,
                           StringList& list, int maxEntries)
    : QDialog(parent), m_arrEntries(list), m_nMaxEntries(maxEntries) {
    setWindowTitle(caption);

    m_btnAdd = new QPushButton(QStringLiteral("Add"), this);
    m_btnAdd->setObjectName(QStringLiteral("add"));
    m_btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    m_btnDelete->setObjectName(QStringLiteral("delete"));
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    m_btnOk->setObjectName(QStringLiteral("ok"));
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("cancel"));
    m_stcPrompt = new QLabel(prompt, this);
    m_stcPrompt->setObjectName(QStringLiteral("prompt"));
    // Messages quote what the user typed: never read them as markup, and cut a long one at the
    // dialog's edge rather than widening the dialog.
    m_stcPrompt->setTextFormat(Qt::PlainText);
    m_stcPrompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cmbEntries = new CDropDownComboBox(this);
    m_cmbEntries->setObjectName(QStringLiteral("entries"));
    m_cmbEntries->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cmbEntries->setMinimumWidth(560);
    m_stcPrompt->setBuddy(m_cmbEntries);

    // Enter in the edit field adds the entry: Add is the dialog's default button. A button
    // that has the focus answers Enter itself.
    m_btnAdd->setDefault(true);
    m_btnCancel->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->setColumnStretch(0, 1);
    layout->addWidget(m_btnAdd, 0, 1);
    layout->addWidget(m_btnOk, 0, 2);
    layout->addWidget(m_btnDelete, 1, 1);
    layout->addWidget(m_btnCancel, 1, 2);
    layout->setRowMinimumHeight(2, 12);
    layout->addWidget(m_stcPrompt, 3, 0, 1, 3);
    layout->addWidget(m_cmbEntries, 4, 0, 1, 3);

    setTabOrder(m_cmbEntries, m_btnAdd);
    setTabOrder(m_btnAdd, m_btnDelete);
    setTabOrder(m_btnDelete, m_btnOk);
    setTabOrder(m_btnOk, m_btnCancel);
    m_cmbEntries->setFocus();

    connect(m_btnAdd, &QPushButton::clicked, this, &CListEditDlg::OnAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CListEditDlg::OnDelete);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmbEntries, &CDropDownComboBox::dropDown, this, &CListEditDlg::OnDropDown);
}

CListEditDlg::~CListEditDlg() = default;

QString CListEditDlg::StoredForm(const QString& typed) const {
    return typed;
}

void CListEditDlg::OnAdd() {
    if (m_arrEntries.GetCount() >= m_nMaxEntries)
        return;
    const QString text = StoredForm(m_cmbEntries->currentText());
    if (FindLast(text) >= 0)
        return;
    if (text.isEmpty())
        return;
    m_arrEntries.Add(text.toStdString());
    ShowResult(QStringLiteral("Added ") + text + QStringLiteral(" to list"));
}

void CListEditDlg::OnDelete() {
    const QString text = m_cmbEntries->currentText();
    const int index = FindLast(text);
    if (index < 0)
        return;
    m_arrEntries.RemoveAt(index);
    // The message names the text as the user typed or picked it, not the stored form.
    ShowResult(QStringLiteral("Deleted ") + text + QStringLiteral(" from list"));
}

void CListEditDlg::OnDropDown() {
    m_cmbEntries->clear();
    for (const std::string& entry : m_arrEntries)
        m_cmbEntries->addItem(QString::fromStdString(entry));
    // Adding the first item makes it current and copies it into the edit field; the refill
    // leaves the field empty for the next entry.
    m_cmbEntries->setCurrentIndex(-1);
    m_cmbEntries->clearEditText();
}

void CListEditDlg::ShowResult(const QString& message) {
    m_stcPrompt->setText(message);
    OnDropDown();
}

int CListEditDlg::FindLast(const QString& text) const {
    // Entries are UTF-8; QString's case-insensitive compare folds every letter that has a case.
    for (int i = m_arrEntries.GetCount() - 1; i >= 0; --i) {
        if (QString::fromStdString(m_arrEntries.GetAt(i)).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

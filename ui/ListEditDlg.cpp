// SPDX-License-Identifier: Apache-2.0
#include "ui/ListEditDlg.h"

#include "core/StringList.h"
#include "ui/DropDownComboBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CListEditDlg::CListEditDlg(QWidget* parent, const QString& caption, const QString& prompt,
                           StringList& list, ListRules::Kind kind)
    : QDialog(parent), m_arrEntries(list), m_rules(kind) {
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

    // Both dialogs' templates list OK, Cancel, Add, Delete and the combo box in this order,
    // which is the tab order; the first control, OK, has the focus when the dialog opens.
    setTabOrder(m_btnOk, m_btnCancel);
    setTabOrder(m_btnCancel, m_btnAdd);
    setTabOrder(m_btnAdd, m_btnDelete);
    setTabOrder(m_btnDelete, m_cmbEntries);
    m_lastInTabOrder = m_cmbEntries;
    m_btnOk->setFocus();

    connect(m_btnAdd, &QPushButton::clicked, this, &CListEditDlg::OnAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CListEditDlg::OnDelete);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmbEntries, &CDropDownComboBox::dropDown, this, &CListEditDlg::OnDropDown);
}

CListEditDlg::~CListEditDlg() = default;

QString CListEditDlg::CurrentEntry() const {
    return m_cmbEntries->currentText();
}

void CListEditDlg::AddEntryButton(QPushButton* button) {
    if (!m_entryButtons) {
        m_entryButtons = new QHBoxLayout();
        m_entryButtons->addStretch(1);
        static_cast<QGridLayout*>(layout())->addLayout(m_entryButtons, 5, 0, 1, 3);
    }
    button->setAutoDefault(false);
    m_entryButtons->addWidget(button);
    setTabOrder(m_lastInTabOrder, button);
    m_lastInTabOrder = button;
}

void CListEditDlg::ShowMessage(const QString& text) {
    m_stcPrompt->setText(text);
}

void CListEditDlg::OnAdd() {
    ShowResult(m_rules.Add(m_arrEntries, m_cmbEntries->currentText().toStdString()));
}

void CListEditDlg::OnDelete() {
    ShowResult(m_rules.Delete(m_arrEntries, m_cmbEntries->currentText().toStdString()));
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

void CListEditDlg::ShowResult(const ListRules::Result& result) {
    // Nothing typed: nothing to explain, and the last message stays readable.
    if (result.outcome == ListRules::Outcome::Empty)
        return;
    m_stcPrompt->setText(QString::fromStdString(result.message));
    if (result.Changed())
        OnDropDown();
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The dialog shared by the web site and the search word editors: a prompt line, an editable
// combo box and Add, Delete, OK and Cancel. Add and Delete change the settings list they were
// given at once, in place, by the list's rules (ListRules, shared with tarvolk-cli); the prompt
// line says what was done or why nothing was. The command that runs the dialog saves on OK.

#include "frontend/ListRules.h"

#include <QDialog>
#include <QString>

class CDropDownComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class StringList;

class CListEditDlg : public QDialog {
    Q_OBJECT
public:
    ~CListEditDlg() override;

protected:
    // The list is not owned and must outlive the dialog.
    CListEditDlg(QWidget* parent, const QString& caption, const QString& prompt, StringList& list,
                 ListRules::Kind kind);
    // The entry in the edit field, as Add and Delete would take it.
    QString CurrentEntry() const;
    // Puts a button of a derived dialog in the row below the edit field, last in the tab order.
    void AddEntryButton(QPushButton* button);
    // Says something in the prompt line.
    void ShowMessage(const QString& text);

private:
    void OnAdd();
    void OnDelete();
    void OnDropDown();
    // Shows what Add or Delete gave: a change in the prompt line, after which the list is
    // refilled (which empties the edit field for the next entry); a refusal in the prompt line
    // too, with the typed text left in the edit field to be mended.
    void ShowResult(const ListRules::Result& result);

    StringList& m_arrEntries;
    const ListRules m_rules;

    // Child widgets, owned by the dialog through Qt's parent links.
    QLabel* m_stcPrompt = nullptr;
    CDropDownComboBox* m_cmbEntries = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QHBoxLayout* m_entryButtons = nullptr; // made with the first AddEntryButton
    QWidget* m_lastInTabOrder = nullptr;
};

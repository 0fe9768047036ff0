// SPDX-License-Identifier: Apache-2.0
#pragma once
// The dialog shared by the web site and the search word editors: a prompt line, an editable
// combo box and Add, Delete, OK and Cancel. Add and Delete change the settings list they were
// given at once, in place; the command that runs the dialog saves the list on OK.

#include <QDialog>
#include <QString>

class CDropDownComboBox;
class QLabel;
class QPushButton;
class StringList;

class CListEditDlg : public QDialog {
    Q_OBJECT
public:
    ~CListEditDlg() override;

protected:
    // The list is not owned and must outlive the dialog; maxEntries is the most Add accepts.
    CListEditDlg(QWidget* parent, const QString& caption, const QString& prompt, StringList& list,
                 int maxEntries);

    // The form in which Add stores a typed text; the web site editor puts a scheme in front.
    virtual QString StoredForm(const QString& typed) const;

private:
    void OnAdd();
    void OnDelete();
    void OnDropDown();
    // Says what was done in the prompt line, then refills the list, which empties the edit field
    // for the next entry.
    void ShowResult(const QString& message);
    // Index of the last entry equal to the text with case ignored, or -1.
    int FindLast(const QString& text) const;

    StringList& m_arrEntries;
    const int m_nMaxEntries;

    // Child widgets, owned by the dialog through Qt's parent links.
    QLabel* m_stcPrompt = nullptr;
    CDropDownComboBox* m_cmbEntries = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

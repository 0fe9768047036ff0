// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Search Words": adds and deletes words and phrases of g_searchWords in place, at most
// 100 of them, stored as typed. For the word in the edit field, "Match" sets how it is matched
// (whole word, regular expression, exclude, or as any word), saved at once in
// word-options.conf (core/WordOptions.h).

#include "core/WordOptions.h"
#include "ui/ListEditDlg.h"

class QPushButton;

class CSearchWordsDlg : public CListEditDlg {
    Q_OBJECT
public:
    explicit CSearchWordsDlg(QWidget* parent);

    // Sets the option of the word in the edit field and saves it; says in the prompt line what
    // was done, or why nothing was. The menu of the Match button calls it.
    void SetOption(WordOption option);

private:
    // The Match button names the option of the word in the edit field.
    void ShowOption();

    QPushButton* m_option = nullptr; // owned through Qt's parent links
};

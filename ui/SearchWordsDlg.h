// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Search Words": adds and deletes words and phrases of g_searchWords in place, at most
// 100 of them, stored as typed.

#include "ui/ListEditDlg.h"

class CSearchWordsDlg : public CListEditDlg {
    Q_OBJECT
public:
    explicit CSearchWordsDlg(QWidget* parent);
};

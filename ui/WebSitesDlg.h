// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Web Sites": adds and deletes addresses of g_webSites in place, at most 20 of them. An
// address typed without a scheme is stored with "http://" in front. For the address in the edit
// field, "Options..." sets its options (SiteOptionsDlg) and "Log In..." opens it in the
// program's browser to keep its login (LoginDlg).

#include "ui/ListEditDlg.h"

class CWebSitesDlg : public CListEditDlg {
    Q_OBJECT
public:
    explicit CWebSitesDlg(QWidget* parent);

private:
    // The address in the edit field when it is one of the list; else says why there is none.
    QString SelectedAddress();
    void OnOptions();
    void OnLogIn();
};

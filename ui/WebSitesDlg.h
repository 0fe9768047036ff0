// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Web Sites": adds and deletes addresses of g_webSites in place, at most 20 of them. An
// address typed without a scheme is stored with "http://" in front.

#include "ui/ListEditDlg.h"

class CWebSitesDlg : public CListEditDlg {
    Q_OBJECT
public:
    explicit CWebSitesDlg(QWidget* parent);
};

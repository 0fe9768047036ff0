// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Web Sites": adds and deletes addresses of g_webSites in place, at most 20 of them. An
// address typed without a scheme is stored with "http://" in front.

#include "ListEditDlg.h"

class CWebSitesDlg : public CListEditDlg {
    Q_OBJECT
public:
    explicit CWebSitesDlg(QWidget* parent);

    // The text with "http://" in front, unless it is empty or already holds one of the schemes
    // "http://", "HTTP://", "https://" or "HTTPS://" anywhere (letter case exact).
    static QString WithScheme(const QString& text);

protected:
    QString StoredForm(const QString& typed) const override;
};

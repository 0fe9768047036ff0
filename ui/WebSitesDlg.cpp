// SPDX-License-Identifier: Apache-2.0
#include "ui/WebSitesDlg.h"

#include "core/SettingsStore.h"

CWebSitesDlg::CWebSitesDlg(QWidget* parent)
    : CListEditDlg(parent, QStringLiteral("Edit Web Sites"),
                   QStringLiteral("Enter or Select Web Site"), g_webSites,
                   ListRules::Kind::WebSites) {}

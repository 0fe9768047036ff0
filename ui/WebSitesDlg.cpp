// SPDX-License-Identifier: Apache-2.0
#include "ui/WebSitesDlg.h"

#include "core/SettingsStore.h"
#include "ui/BrowserEngine.h"
#include "ui/LoginDlg.h"
#include "ui/SiteOptionsDlg.h"

#include <QPushButton>

#include <algorithm>

CWebSitesDlg::CWebSitesDlg(QWidget* parent)
    : CListEditDlg(parent, QStringLiteral("Edit Web Sites"),
                   QStringLiteral("Enter or Select Web Site"), g_webSites,
                   ListRules::Kind::WebSites) {
    auto* options = new QPushButton(tr("Options..."), this);
    options->setObjectName(QStringLiteral("options"));
    auto* login = new QPushButton(tr("Log In..."), this);
    login->setObjectName(QStringLiteral("login"));
    AddEntryButton(options);
    AddEntryButton(login);
    connect(options, &QPushButton::clicked, this, &CWebSitesDlg::OnOptions);
    connect(login, &QPushButton::clicked, this, &CWebSitesDlg::OnLogIn);
}

QString CWebSitesDlg::SelectedAddress() {
    const QString address = CurrentEntry();
    if (std::find(g_webSites.begin(), g_webSites.end(), address.toStdString()) != g_webSites.end())
        return address;
    ShowMessage(tr("Select an address of the list first"));
    return {};
}

void CWebSitesDlg::OnOptions() {
    const QString address = SelectedAddress();
    if (address.isEmpty())
        return;
    SiteOptionsDlg dialog(address, this);
    if (dialog.exec() == QDialog::Accepted)
        ShowMessage(tr("Options of %1 saved").arg(address));
}

void CWebSitesDlg::OnLogIn() {
    const QString address = SelectedAddress();
    if (address.isEmpty())
        return;
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        ShowMessage(tr("Only a web address (http or https) has a login"));
        return;
    }
    if (!BrowserEngine::MayStart()) {
        ShowMessage(BrowserEngine::WhyNotAsRoot());
        return;
    }
    LoginDlg dialog(address, this);
    dialog.exec();
    ShowMessage(dialog.Outcome());
}

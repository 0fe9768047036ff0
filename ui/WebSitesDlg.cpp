// SPDX-License-Identifier: Apache-2.0
#include "WebSitesDlg.h"

#include "SearchStart.h"
#include "SettingsStore.h"

CWebSitesDlg::CWebSitesDlg(QWidget* parent)
    : CListEditDlg(parent, QStringLiteral("Edit Web Sites"),
                   QStringLiteral("Enter or Select Web Site"), g_webSites, SearchStart::kMaxSites) {
}

QString CWebSitesDlg::WithScheme(const QString& text) {
    if (text.isEmpty())
        return text;
    // Only these four spellings count; "Https://" and the like get a prefix of their own.
    static const char* const kSchemes[] = {"http://", "HTTP://", "https://", "HTTPS://"};
    for (const char* scheme : kSchemes) {
        if (text.contains(QLatin1String(scheme), Qt::CaseSensitive))
            return text;
    }
    return QStringLiteral("http://") + text;
}

QString CWebSitesDlg::StoredForm(const QString& typed) const {
    return WithScheme(typed);
}

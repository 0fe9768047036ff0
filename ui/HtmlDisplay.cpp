// SPDX-License-Identifier: Apache-2.0
#include "HtmlDisplay.h"

#include "DataDirectory.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "WexDoc.h"

#include <QFileInfo>
#include <QUrl>

CHtmlDisplay::CHtmlDisplay(CWexDoc& doc, QWidget* parent) : QWebEngineView(parent), m_doc(doc) {}

QString CHtmlDisplay::LocalPagePath() {
    return QString::fromStdString(DataDirectory::FilePath(SettingsFiles::kMatchPage));
}

void CHtmlDisplay::OnShowMatch(int wParam) {
    switch (wParam) {
    case SHOW_LOCAL_PAGE:
        ShowLocalPage();
        break;
    case SHOW_CURRENT_SITE: {
        // Called while the worker waits, so the current site is still the one that matched.
        const QString address = QString::fromStdString(m_doc.GetCurrentSite());
        if (!address.isEmpty())
            load(QUrl::fromUserInput(address));
        break;
    }
    default:
        break;
    }
}

void CHtmlDisplay::ShowLocalPage() {
    const QString path = LocalPagePath();
    if (QFileInfo(path).isFile()) {
        load(QUrl::fromLocalFile(path));
        return;
    }
    setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvolk"
                           "</title></head><body style=\"font-family: sans-serif; color: #333\">"
                           "<p>The page on which a search word is found will be shown here.</p>"
                           "<p>To show a page of your own here instead, save it as %1.</p>"
                           "</body></html>")
                .arg(path.toHtmlEscaped()));
}

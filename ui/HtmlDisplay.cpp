// SPDX-License-Identifier: Apache-2.0
#include "ui/HtmlDisplay.h"

#include "core/DataDirectory.h"
#include "core/Messages.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "ui/BrowserEngine.h"
#include "ui/PanePage.h"

#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWebEngineView>

// Fills the bottom pane with either a browser view or a scrollable note, decided once in the
// constructor by BrowserEngine::MayStart(). Site addresses from OnShowMatch and ShowSite go on to
// Load, which records the address and the loading state before it starts the browser. MarkFound
// and OnLoaded share that state, so a text is searched for once both the request and the loaded
// page are there, whichever comes last. Without a browser m_view stays null, and the methods that
// would use it do nothing or give an empty result.
CHtmlDisplay::CHtmlDisplay(CWexDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (BrowserEngine::MayStart()) {
        m_view = new QWebEngineView(this);
        m_view->setPage(new PanePage(m_view));
        // Covers loads that Load did not start as well, such as the local page, so that MarkFound
        // waits for those too.
        connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
        // Connected before the forwarded signal: slots run in the order of connection, so a
        // listener of loadFinished finds m_loading already reset.
        connect(m_view, &QWebEngineView::loadFinished, this, &CHtmlDisplay::OnLoaded);
        connect(m_view, &QWebEngineView::loadFinished, this, &CHtmlDisplay::loadFinished);
        layout->addWidget(m_view);
        setFocusProxy(m_view);
        return;
    }
    m_notice = new QLabel(BrowserEngine::WhyNotAsRoot(), this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notice->setMargin(12);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->setAutoFillBackground(true);
    QPalette pal = m_notice->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    m_notice->setPalette(pal);
    // In a scroll area: a pane made short (Site Status open, a small window) scrolls the note
    // instead of cutting off its last lines.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("noticeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_notice);
    layout->addWidget(scroll);
}

QString CHtmlDisplay::LocalPagePath() {
    return QString::fromStdString(DataDirectory::FilePath(SettingsFiles::kMatchPage));
}

QUrl CHtmlDisplay::url() const {
    return m_view ? m_view->url() : QUrl();
}

void CHtmlDisplay::OnShowMatch(int wParam) {
    if (!m_view)
        return;
    switch (wParam) {
    case SHOW_LOCAL_PAGE:
        ShowLocalPage();
        break;
    case SHOW_CURRENT_SITE: {
        // Called while the worker waits, so the current site is still the one that matched.
        const QString address = QString::fromStdString(m_doc.GetCurrentSite());
        if (!address.isEmpty())
            Load(address);
        break;
    }
    default:
        break;
    }
}

void CHtmlDisplay::ShowSite(const QString& address) {
    if (m_view && !address.isEmpty())
        Load(address);
}

// Uses m_view unchecked, so callers must have tested it first.
void CHtmlDisplay::Load(const QString& address) {
    m_shown = address;
    m_loading = true;
    // A mark requested for this same address before the load is kept for OnLoaded; one for another
    // page is dropped.
    if (m_markFor != address)
        m_mark.clear();
    m_view->load(QUrl::fromUserInput(address));
}

void CHtmlDisplay::MarkFound(const QString& address, const QString& text) {
    if (!m_view)
        return;
    m_markFor = address;
    m_mark = text;
    // Compares the address text as it was given, not the view's url(), which fromUserInput or a
    // redirect may have changed.
    if (address == m_shown && !m_loading)
        m_view->findText(m_mark);
}

void CHtmlDisplay::OnLoaded(bool ok) {
    m_loading = false;
    if (ok && !m_mark.isEmpty() && m_markFor == m_shown)
        m_view->findText(m_mark);
}

void CHtmlDisplay::ShowLocalPage() {
    if (!m_view)
        return;
    // With m_shown empty, a mark kept for a site's address does not match in OnLoaded and is not
    // searched for in the local page.
    m_shown.clear();
    const QString path = LocalPagePath();
    if (QFileInfo(path).isFile()) {
        m_view->load(QUrl::fromLocalFile(path));
        return;
    }
    // The path becomes part of the markup, so it is escaped: a folder named a<b would otherwise
    // open a tag.
    m_view->setHtml(
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvolk"
                       "</title></head><body style=\"font-family: sans-serif; color: #333\">"
                       "<p>The page on which a search word is found will be shown here.</p>"
                       "<p>To show a page of your own here instead, save it as %1.</p>"
                       "</body></html>")
            .arg(path.toHtmlEscaped()));
}

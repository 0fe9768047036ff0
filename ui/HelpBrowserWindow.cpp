// SPDX-License-Identifier: Apache-2.0
#include "ui/HelpBrowserWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineView>

// Shows a page in a web view that fills its own window. The constructor sets up the view, the
// title and the size, and ShowPage can then be called again and again on the same window.
HelpBrowserWindow::HelpBrowserWindow(QWidget* owner) : QMainWindow(owner, Qt::Window) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Help With Tarvolk"));
    m_view = new QWebEngineView(this);
    setCentralWidget(m_view);
    // The page's own title, once it has one.
    connect(m_view, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (!title.isEmpty())
            setWindowTitle(title);
    });
    // A screen with 1920 by 1080 available gives 1280 by 810.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableSize();
        resize(available.width() * 2 / 3, available.height() * 3 / 4);
    }
}

void HelpBrowserWindow::ShowPage(const QUrl& page) {
    // A page already shown is not loaded again, so the reader keeps their place.
    if (m_view->url() != page)
        m_view->load(page);
    show();
    raise();
    activateWindow();
}

QUrl HelpBrowserWindow::url() const {
    return m_view->url();
}

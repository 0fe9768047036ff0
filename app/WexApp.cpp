// SPDX-License-Identifier: Apache-2.0
#include "app/WexApp.h"

#include "app/AboutDlg.h"
#include "app/SplashDlg.h"
#include "core/WexDoc.h"
#include "engine/fetch/CurlGlobal.h"
#include "res/ResourcePaths.h"
#include "ui/HtmlDisplay.h"
#include "ui/MainFrame.h"
#include "ui/ResourcePicture.h"
#include "ui/ScrollDisplay.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

CWexApp::CWexApp() {
    m_timer.setInterval(kSplashMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &CWexApp::OnTimer);
}

CWexApp::~CWexApp() {
    m_splash.reset();
    // The frame joins the worker while the document it uses still exists.
    m_frame.reset();
    m_doc.reset();
}

bool CWexApp::InitInstance(bool downloadsReady) {
    if (!downloadsReady) {
        QMessageBox::critical(nullptr, QStringLiteral("Tarvolk"),
                              QString::fromUtf8(CurlGlobal::kNotReady));
        return false;
    }
    m_doc = std::make_unique<CWexDoc>();
    m_frame = std::make_unique<CMainFrame>(*m_doc);
    connect(m_frame.get(), &CMainFrame::AboutRequested, this, &CWexApp::OnAppAbout);

    // The start-up sequence: settings, email switch, searching flag, then the picture.
    m_frame->StatusView().OnInitialUpdate();
    m_frame->HtmlView().OnInitialUpdate();
    m_splash = std::make_unique<CSplashDlg>();
    m_splash->show();
    m_timer.start();

    const QIcon icon = ResourcePicture::Icon(QLatin1String(ResourcePaths::kAppIcon));
    QApplication::setWindowIcon(icon);
    m_frame->setWindowIcon(icon);
    m_frame->showMaximized();
    // The picture stays in front of the window that opened after it.
    m_splash->raise();
    return true;
}

void CWexApp::OnTimer() {
    // One tick is all the picture needs; the timer has no other task.
    m_timer.stop();
    m_splash.reset();
}

void CWexApp::OnAppAbout() {
    CAboutDlg dlg(m_frame.get());
    dlg.exec();
}

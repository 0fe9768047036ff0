// SPDX-License-Identifier: Apache-2.0
#pragma once
// The application object: builds the document and the main frame, runs the start-up sequence
// (settings loaded, email switch derived, searching flag cleared, start-up picture for three
// seconds), shows the frame maximised and answers the About command. It owns the document, the
// frame and the picture; the frame goes before the document.

#include <QObject>
#include <QTimer>

#include <memory>

class CWexDoc;
class CMainFrame;
class CSplashDlg;

class CWexApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kSplashMilliseconds = 3000;

    CWexApp();
    ~CWexApp() override;

    // Returns false when the program cannot start: when downloads are not possible (libcurl
    // could not be set up) the user is told so in a message box first.
    bool InitInstance(bool downloadsReady = true);

    CWexDoc* Document() const { return m_doc.get(); }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    // The start-up picture while it is shown, else null.
    CSplashDlg* Splash() const { return m_splash.get(); }
    const QTimer& SplashTimer() const { return m_timer; }

public Q_SLOTS:
    // Timer 1: removes the start-up picture.
    void OnTimer();
    void OnAppAbout();

private:
    std::unique_ptr<CWexDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CSplashDlg> m_splash;
    QTimer m_timer;
};

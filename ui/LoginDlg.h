// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Log In": one web page address opened in a window of the browser engine, with a profile of
// the program's own kept on disk (login-browser/ in the data directory), so that the user logs
// in as in any browser. When the window closes, the cookies of the address's domain that the
// browser holds replace those of the kept login (cookies.txt), which both programs send. The
// cookies' values never leave the window's code but into that file. Modal, on the main thread.

#include "core/CookieJar.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

class QLabel;
class QNetworkCookie;
class QWebEngineProfile;
class QWebEngineView;

class LoginDlg : public QDialog {
    Q_OBJECT
public:
    LoginDlg(const QString& address, QWidget* parent = nullptr);
    ~LoginDlg() override;

    // What closing did to the kept login, to be shown by whoever opened the window.
    const QString& Outcome() const { return m_outcome; }
    QWebEngineView* View() const { return m_view; }
    // The folder of the browser profile.
    static QString ProfilePath();

    void done(int result) override;

private:
    void OnCookieAdded(const QNetworkCookie& cookie);
    void OnCookieRemoved(const QNetworkCookie& cookie);
    void KeepCookies();

    std::string m_host;
    std::vector<Cookie> m_cookies; // the browser's cookies that a request to the host carries
    QString m_outcome;
    bool m_kept = false;
    // Owned through Qt's parent links; the view (and its page) goes before the profile.
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QLabel* m_hint = nullptr;
};

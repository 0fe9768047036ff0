// SPDX-License-Identifier: Apache-2.0
// The Web Pages dialog's own windows for one address: Options... saves what the site options
// allow and refuses the rest; Log In... is a real browser in which the user fills in a login
// form, and the cookies it leaves are the kept login with which tarvolk-cli then reads the
// protected page.

#include "core/CookieJar.h"
#include "core/SiteOptions.h"
#include "tests/support/CliProcess.h"
#include "tests/support/LoginSiteServer.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDataDir.h"
#include "ui/LoginDlg.h"
#include "ui/SiteOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <memory>

class SiteLoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_data = std::make_unique<TempDataDir>(); }
    void cleanup() { m_data.reset(); }

    void optionsAreSavedOrRefusedWithTheReason();
    void logInKeepsTheCookiesThatTheCommandLineMonitorSends();

private:
    std::unique_ptr<TempDataDir> m_data;
};

void SiteLoginTest::optionsAreSavedOrRefusedWithTheReason() {
    const QString address = QStringLiteral("http://127.0.0.1/prices");
    SiteOptionsDlg dialog(address);
    auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("mode"));
    auto* headers = dialog.findChild<QPlainTextEdit*>(QStringLiteral("headers"));
    auto* login = dialog.findChild<QCheckBox*>(QStringLiteral("login"));
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problem"));
    QVERIFY(mode && headers && login && problem);
    QCOMPARE(mode->currentIndex(), 0); // the run's mode
    QVERIFY(login->isChecked());

    mode->setCurrentIndex(mode->findData(QStringLiteral("text")));
    login->setChecked(false);
    headers->setPlainText(QStringLiteral("Accept-Language: de\nCookie: sid=1\n"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(problem->text().contains(QStringLiteral("Cookie is not kept")));
    QVERIFY(!m_data->Exists(SiteOptions::kFileName));

    headers->setPlainText(QStringLiteral("Accept-Language: de\n\n"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    SiteOptions saved;
    saved.Load();
    QCOMPARE(QString::fromStdString(SiteOptions::Describe(saved.For(address.toStdString()))),
             QStringLiteral("mode=text, login=off, header=Accept-Language: de"));

    // Opened again, the dialog shows what was saved.
    SiteOptionsDlg again(address);
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("mode"))->currentData().toString(),
             QStringLiteral("text"));
    QVERIFY(!again.findChild<QCheckBox*>(QStringLiteral("login"))->isChecked());
}

void SiteLoginTest::logInKeepsTheCookiesThatTheCommandLineMonitorSends() {
    LoginSiteServer site;
    const QString protectedPage = QString::fromStdString(site.Url("/private"));
    m_data->Write("websites.dat", site.Url("/private") + "\n");
    m_data->Write("words.dat", "stock report\n");

    QString outcome;
    {
        LoginDlg dialog(protectedPage);
        dialog.show();
        QWebEnginePage* page = dialog.View()->page();
        // The protected page sends the browser to the login form first.
        QTRY_VERIFY_WITH_TIMEOUT(
            page->url().path() == QStringLiteral("/login") && !page->isLoading(), 20000);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->runJavaScript(QStringLiteral("document.getElementById('user').value = 'ada';"
                                           "document.getElementById('password').value = 'lovelace';"
                                           "document.getElementById('go').click();"));
        QTRY_VERIFY_WITH_TIMEOUT(page->url().path() == QStringLiteral("/private") &&
                                     !loaded.isEmpty() && !page->isLoading(),
                                 20000);
        // The browser tells of its cookies on its own time.
        QTest::qWait(200);
        dialog.done(QDialog::Rejected); // the window closed
        outcome = dialog.Outcome();
    }
    QCOMPARE(outcome, QStringLiteral("Kept 2 cookies of 127.0.0.1 for both programs."));
    CookieJar jar;
    QVERIFY(jar.Load());
    QCOMPARE(int(jar.For("127.0.0.1").size()), 2);

    CliProcess cli({"--data-dir", m_data->Path().string(), "--once", "--rate", "0"});
    QCOMPARE(cli.Wait(std::chrono::seconds(20)), 0);
    QVERIFY2(cli.Out().find("stock report found at " + site.Url("/private") + " in") !=
                 std::string::npos,
             cli.Err().c_str());
    for (const Cookie& cookie : jar.Cookies()) {
        if (cookie.name == "session")
            QVERIFY(cli.Out().find(cookie.value) == std::string::npos &&
                    cli.Err().find(cookie.value) == std::string::npos);
    }
}

TARVOLK_QT_TEST(SiteLoginTest)
#include "SiteLoginTest.moc"

// SPDX-License-Identifier: Apache-2.0
// Start-up of the window program: the settings it loads, the start-up picture, the main window
// and the About box.

#include "app/AboutDlg.h"
#include "app/SplashDlg.h"
#include "app/WexApp.h"
#include "core/SettingsStore.h"
#include "engine/fetch/CurlGlobal.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/ModalDismisser.h"
#include "ui/MainFrame.h"
#include "ui/ScrollDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

// Starts the application object inside the test program and checks the windows and global settings
// that result. Each test first makes a temporary data folder and resets the settings store,
// because the settings are globals that outlive a single test. Only then does it create CWexApp
// and call InitInstance, which loads the files and shows the windows. Files a test wants loaded
// must therefore be written before that call.
class AppStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithoutSettingsFiles();
    // Qt Test calls this first to fill the table, then runs loadsSettingsFiles once for each row.
    void loadsSettingsFiles_data();
    void loadsSettingsFiles();
    void pictureBeforeWindowAndGoneAfterTimer();
    void aboutBox();
    void withoutDownloadsItSaysSoAndEnds();
};

void AppStartTest::startsWithoutSettingsFiles() {
    TempDataDir data;
    ResetSettingsStore();
    g_searchRate = 55;
    CWexApp app;
    QVERIFY(app.InitInstance());
    QVERIFY(g_webSites.IsEmpty());
    QVERIFY(g_searchWords.IsEmpty());
    QVERIFY(g_emailSettings.IsEmpty());
    QCOMPARE(g_searchRate.load(), 0);
    QCOMPARE(g_emailEnabled.load(), 0);

    CMainFrame* frame = app.MainFrame();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowState() & Qt::WindowMaximized);
    QCOMPARE(frame->windowTitle(), QStringLiteral("Tarvolk - Wex"));
    QCOMPARE(frame->StatusView().Session().IsSearching(), 0);
    QVERIFY(!frame->StatusView().IsRunActive());
    // Nothing is written at start-up or at exit.
    frame->close();
    QVERIFY(QDir(data.QPath()).isEmpty());
}

// Only the fourth line decides the switch, with case ignored: "EMAIL ON" gives 1, "email off"
// gives 0, and so does a file that ends after three lines.
void AppStartTest::loadsSettingsFiles_data() {
    QTest::addColumn<QByteArray>("email");
    QTest::addColumn<int>("enabled");
    QTest::newRow("email on in capitals")
        << QByteArray("smtp.example.org\r\nme@example.org\r\nyou@example.org\r\nEMAIL ON\r\n") << 1;
    QTest::newRow("email off")
        << QByteArray("smtp.example.org\r\nme@example.org\r\nyou@example.org\r\nemail off\r\n")
        << 0;
    QTest::newRow("three lines") << QByteArray(
                                        "smtp.example.org\r\nme@example.org\r\nyou@example.org\r\n")
                                 << 0;
}

void AppStartTest::loadsSettingsFiles() {
    QFETCH(QByteArray, email);
    QFETCH(int, enabled);
    TempDataDir data;
    ResetSettingsStore();
    data.Write(QStringLiteral("websites.dat"), "http://example.org/a\r\n\r\nhttp://example.org/c");
    data.Write(QStringLiteral("words.dat"), "stock market\nshares\n");
    data.Write(QStringLiteral("settings.dat"), "60");
    data.Write(QStringLiteral("email.dat"), email);
    CWexApp app;
    QVERIFY(app.InitInstance());
    QCOMPARE(g_webSites, (StringList{"http://example.org/a", "", "http://example.org/c"}));
    QCOMPARE(g_searchWords, (StringList{"stock market", "shares"}));
    QCOMPARE(g_searchRate.load(), 60);
    QCOMPARE(g_emailEnabled.load(), enabled);
    QCOMPARE(app.MainFrame()->StatusView().Session().IsSearching(), 0);
}

namespace {
// Records the order in which top-level windows are first shown.
class ShowOrder : public QObject {
public:
    QStringList shown;
    // Installed on the application object, this sees the events of all widgets in the main thread.
    // Child widgets are left out by isWindow(), and returning false lets each event go on to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            shown.append(QString::fromLatin1(watched->metaObject()->className()));
        return false;
    }
};
} // namespace

void AppStartTest::pictureBeforeWindowAndGoneAfterTimer() {
    TempDataDir data;
    ResetSettingsStore();
    ShowOrder order;
    // The filter has to be in place before InitInstance, which is where the windows are shown.
    qApp->installEventFilter(&order);
    CWexApp app;
    QVERIFY(app.InitInstance());
    qApp->removeEventFilter(&order);
    // Needed before the comparison: indexOf gives -1 for a missing name, and -1 would count as
    // earlier than the main window.
    QVERIFY(order.shown.indexOf("CSplashDlg") >= 0);
    QVERIFY(order.shown.indexOf("CSplashDlg") < order.shown.indexOf("CMainFrame"));

    QVERIFY(app.Splash() && app.Splash()->isVisible());
    QCOMPARE(app.Splash()->Picture()->size(), QSize(520, 317));
    QVERIFY(app.SplashTimer().isActive());
    QCOMPARE(app.SplashTimer().interval(), 3000);
    // Called directly, so the test need not wait out the 3000 ms interval.
    app.OnTimer();
    QVERIFY(!app.Splash());
    QVERIFY(app.MainFrame()->isVisible());
    app.OnTimer(); // a later tick has nothing left to do
}

void AppStartTest::aboutBox() {
    TempDataDir data;
    ResetSettingsStore();
    CWexApp app;
    QVERIFY(app.InitInstance());
    QString version;
    bool hasIcon = false;
    // Set up before OnAppAbout, which returns only after the box has been closed. The handler
    // copies what it needs while the dialog still exists, then accepts it.
    ModalDismisser dismisser([&](QDialog& dialog) {
        if (auto* about = qobject_cast<CAboutDlg*>(&dialog)) {
            version = about->VersionLabel()->text();
            hasIcon = !about->IconLabel()->pixmap().isNull();
        }
        dialog.accept();
    });
    app.OnAppAbout();
    QCOMPARE(dismisser.Seen().size(), std::size_t(1));
    QCOMPARE(dismisser.Seen()[0].title, QStringLiteral("About Tarvolk"));
    QCOMPARE(version, QStringLiteral("Tarvolk Version 2.2"));
    // The icon is expected exactly when the picture is built into the program's resources, so the
    // test holds for builds with and without it.
    QCOMPARE(hasIcon, QFile::exists(QStringLiteral(":/icon/tarvolk.svg")));
}

void AppStartTest::withoutDownloadsItSaysSoAndEnds() {
    TempDataDir data;
    ResetSettingsStore();
    CWexApp app;
    ModalDismisser dismisser;
    // Passing false makes start-up fail: one critical message, a false result and no main window.
    // The dismisser must exist already, as the message appears during this call.
    QVERIFY(!app.InitInstance(false));
    QCOMPARE(dismisser.Seen().size(), std::size_t(1));
    QCOMPARE(dismisser.Seen()[0].title, QStringLiteral("Tarvolk"));
    QCOMPARE(dismisser.Seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(dismisser.Seen()[0].text, QString::fromUtf8(CurlGlobal::kNotReady));
    QVERIFY(!app.MainFrame());
}

TARVOLK_QT_TEST(AppStartTest)

#include "AppStartTest.moc"

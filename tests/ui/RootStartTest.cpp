// SPDX-License-Identifier: Apache-2.0
// The window program started as root without the browser engine's sandbox switched off: it must
// open, say in the match page pane why no page is shown, and monitor as usual. This suite runs
// without QTWEBENGINE_DISABLE_SANDBOX, on a virtual X display where there is one; started by any
// other user it only checks the rule.

#include "app/WexApp.h"
#include "core/WexDoc.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/LocalPageServer.h"
#include "tests/ui/ModalDismisser.h"
#include "ui/BrowserEngine.h"
#include "ui/Commands.h"
#include "ui/ExternalBrowser.h"
#include "ui/HtmlDisplay.h"
#include "ui/MainFrame.h"
#include "ui/ScrollDisplay.h"
#include "ui/SiteStatusView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWebEngineView>

#include <unistd.h>

class RootStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void opensAndMonitorsWithoutTheEngine();
    void desktopBrowserCountsOnlyWhenItWorks();
};

void RootStartTest::rule_data() {
    QTest::addColumn<unsigned>("user");
    QTest::addColumn<QString>("disable");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("mayStart");
    QTest::newRow("ordinary user") << 1000u << ""
                                   << "" << true;
    QTest::newRow("root") << 0u << ""
                          << "" << false;
    QTest::newRow("root, sandbox off") << 0u << "1"
                                       << "" << true;
    QTest::newRow("root, variable 0") << 0u << "0"
                                      << "" << false;
    QTest::newRow("root, --no-sandbox flag") << 0u << ""
                                             << "--disable-gpu --no-sandbox" << true;
    QTest::newRow("root, other flags") << 0u << ""
                                       << "--disable-gpu --no-sandboxes" << false;
}

void RootStartTest::rule() {
    QFETCH(unsigned, user);
    QFETCH(QString, disable);
    QFETCH(QString, flags);
    QFETCH(bool, mayStart);
    QCOMPARE(BrowserEngine::MayStart(user, disable, flags), mayStart);
}

void RootStartTest::opensAndMonitorsWithoutTheEngine() {
    if (::geteuid() != 0 || BrowserEngine::MayStart())
        QSKIP("needs root without QTWEBENGINE_DISABLE_SANDBOX");
    TempDataDir data;
    ResetSettingsStore();
    LocalPageServer server("<html><body>a needle here</body></html>");
    data.Write(QStringLiteral("websites.dat"), (server.Url() + "\r\n").toUtf8());
    data.Write(QStringLiteral("words.dat"), "needle\r\n");
    data.Write(QStringLiteral("settings.dat"), "9999");

    // Without the engine's sandbox choice the engine would end this process here.
    CWexApp app;
    QVERIFY(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CHtmlDisplay& html = frame.HtmlView();
    QVERIFY(!html.WebView());
    QVERIFY(frame.findChildren<QWebEngineView*>().isEmpty());
    QVERIFY(html.Notice() && html.Notice()->isVisible());
    QCOMPARE(html.Notice()->text(), BrowserEngine::WhyNotAsRoot());
    QVERIFY(html.Notice()->text().contains("QTWEBENGINE_DISABLE_SANDBOX=1"));
    // A short pane (Site Status open, a small window) cuts no line of the note: it scrolls.
    frame.SiteStatus().toggleViewAction()->trigger();
    frame.resize(640, 420);
    QTRY_VERIFY(frame.SiteStatus().isVisible());
    QApplication::processEvents();
    const int noteHeight = html.Notice()->heightForWidth(html.Notice()->width());
    QVERIFY2(html.Notice()->height() >= noteHeight,
             qPrintable(QStringLiteral("%1 < %2").arg(html.Notice()->height()).arg(noteHeight)));
    auto* scroll = html.findChild<QScrollArea*>(QStringLiteral("noticeScroll"));
    QVERIFY(scroll);
    QVERIFY(scroll->verticalScrollBar()->maximum() >= noteHeight - scroll->viewport()->height());
    frame.SiteStatus().toggleViewAction()->trigger();
    frame.showMaximized();

    // Monitoring works: the hit becomes a record, and showing its page changes nothing.
    frame.Action(ID_SEARCH_START)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(app.Document()->GetMatchCount(), 1, 10000);
    QVERIFY(QString::fromStdString(app.Document()->GetMatch(0)).startsWith("needle found at"));
    QVERIFY(html.url().isEmpty());
    frame.Action(ID_SEARCH_STOP)->trigger();

    // Help and Open Site: as root no desktop browser is tried (they fail as root without a
    // word), and with no engine of its own the program says where the page is.
    data.Write(QStringLiteral("index.html"), "<html><body>help</body></html>");
    {
        ModalDismisser dismisser;
        frame.ShowHelp(data.File(QStringLiteral("index.html")));
        QCOMPARE(dismisser.Seen().size(), std::size_t(1));
        QCOMPARE(dismisser.Seen()[0].text,
                 QStringLiteral("Failed to launch help.\n\nThe help page is %1; open it in a web "
                                "browser.")
                     .arg(data.File(QStringLiteral("index.html"))));
        frame.OpenSite(server.Url());
        QCOMPARE(dismisser.Seen().size(), std::size_t(2));
        QVERIFY2(dismisser.Seen()[1].text.contains(server.Url()),
                 qPrintable(dismisser.Seen()[1].text));
    }
    QVERIFY(!frame.HelpWindow());
    frame.close();
}

// The desktop's handler counts as opened only when it does not fail; as root it is not tried.
void RootStartTest::desktopBrowserCountsOnlyWhenItWorks() {
    TempDataDir folder;
    const auto handler = [&](const char* name, const char* script) {
        folder.Write(QString::fromLatin1(name), script);
        const QString path = folder.File(QString::fromLatin1(name));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString works = handler("works", "#!/bin/sh\nexit 0\n");
    const QString fails = handler("fails", "#!/bin/sh\necho no browser >&2\nexit 3\n");
    const QUrl page(QStringLiteral("https://example.org/"));
    QVERIFY(ExternalBrowser::Open(page, 1000, works));
    QVERIFY(!ExternalBrowser::Open(page, 1000, fails));
    QVERIFY(!ExternalBrowser::Open(page, 1000, folder.File(QStringLiteral("missing"))));
    QVERIFY(!ExternalBrowser::Open(page, 0, works)); // root: not even tried
    QVERIFY(ExternalBrowser::MayOpen(1000));
    QVERIFY(!ExternalBrowser::MayOpen(0));
}

TARVOLK_QT_TEST(RootStartTest)

#include "RootStartTest.moc"

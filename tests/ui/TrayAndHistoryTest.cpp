// SPDX-License-Identifier: Apache-2.0
// What the window program adds around its panes: the tray icon's actions and closing to the
// tray, the stop that answers at once and its second press, the site status pane, the History
// dialog, the Options switches and a clicked notification. The real worker runs against servers
// of the test's own on 127.0.0.1.

#include "core/HistoryFile.h"
#include "core/Preferences.h"
#include "core/WexDoc.h"
#include "engine/run/MonitorThread.h"
#include "session/MonitorSession.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/LocalPageServer.h"
#include "ui/Commands.h"
#include "ui/HistoryDlg.h"
#include "ui/HtmlDisplay.h"
#include "ui/MainFrame.h"
#include "ui/ProgressStatusBar.h"
#include "ui/ScrollDisplay.h"
#include "ui/SiteStatusView.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>

#include <memory>

namespace {

// A web server that sends one line of its page and then nothing, holding the connection.
class OneLineThenStall : public QObject {
public:
    OneLineThenStall() {
        // One newConnection signal can stand for several queued connections, so the loop takes
        // them until nextPendingConnection returns null.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // With the socket as context object, the handler goes away together with its
                // connection.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // There is no Content-Length and the header says Connection: close, so the
                    // client can only take the body as complete when the connection ends. The
                    // server never ends it, which leaves a download that has read one full line
                    // and is still open.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                  "Connection: close\r\n\r\nthe needle before the stall\n");
                });
            }
        });
        // Port 0 lets the system pick a free port; Url() reads it back, so the address is valid
        // only once this call has been made.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/stall").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
};

} // namespace

class TrayAndHistoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void trayStartsStopsShowsAndExits();
    void secondStopEndsTheDownloadAtOnce();
    void closingHidesInTheTrayWhenAsked();
    void siteStatusPaneFollowsTheRun();
    void historyDialogNewestFirstFilteredAndOpens();
    void optionsAreSavedAndANotificationClickShowsThePage();
    void withoutANotificationServiceTheTraySpeaks();

private:
    // Writes the three input files of a run, so it has to come after init() and before the start
    // command. The default rate of 9999 keeps a second check of the site out of a test's lifetime,
    // so exact counts of matches and errors hold.
    void Lists(const QString& site, const QByteArray& rate = "9999") {
        m_data->Write(QStringLiteral("websites.dat"), (site + "\r\n").toUtf8());
        m_data->Write(QStringLiteral("words.dat"), "needle\r\n");
        m_data->Write(QStringLiteral("settings.dat"), rate);
    }
    CScrollDisplay& Status() { return m_frame->StatusView(); }
    QString StatusText() { return m_frame->ProgressBar().StatusText(); }

    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<CWexDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

// Each test gets its own data directory and an emptied settings store before the document and the
// frame are built. The frame takes the document by reference, so the document has to exist first.
void TrayAndHistoryTest::init() {
    m_data = std::make_unique<TempDataDir>();
    ResetSettingsStore();
    m_doc = std::make_unique<CWexDoc>();
    m_frame = std::make_unique<CMainFrame>(*m_doc);
    Status().OnInitialUpdate();
}

// Takes down in the reverse order of init(): the frame refers to the document, and the data
// directory outlasts both.
void TrayAndHistoryTest::cleanup() {
    m_frame.reset();
    m_doc.reset();
    m_data.reset();
}

void TrayAndHistoryTest::trayStartsStopsShowsAndExits() {
    OneLineThenStall server;
    Lists(server.Url());
    m_frame->show();
    TrayIcon& tray = m_frame->Tray();
    QCOMPARE(tray.StartStopAction()->text(), QStringLiteral("Start"));
    QCOMPARE(tray.ToolTip(), QStringLiteral("Tarvolk: not monitoring"));

    tray.StartStopAction()->trigger();
    QVERIFY(Status().IsRunActive());
    QCOMPARE(tray.StartStopAction()->text(), QStringLiteral("Stop"));
    QCOMPARE(tray.ToolTip(), QStringLiteral("Tarvolk: monitoring"));
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_STOP));

    // The run must be inside a download before the first stop, or there would be nothing to wait
    // for and the action would not turn into Stop Now.
    QTRY_VERIFY(StatusText().startsWith(QStringLiteral(" Checking")));
    tray.StartStopAction()->trigger(); // a stop that waits for the download
    QCOMPARE(tray.StartStopAction()->text(), QStringLiteral("Stop Now"));
    tray.StartStopAction()->trigger(); // and the one that does not
    // The server never finishes its answer, so a run that ends within 3 seconds was ended by the
    // second stop and not by the download completing.
    QTRY_VERIFY_WITH_TIMEOUT(!Status().IsRunActive(), 3000);
    QCOMPARE(tray.StartStopAction()->text(), QStringLiteral("Start"));

    m_frame->hide();
    tray.ShowAction()->trigger();
    QVERIFY(m_frame->isVisible());

    // Exit ends the program even when closing would hide the window in the tray.
    tray.SetTrayAvailable(true);
    m_frame->OptionAction(PreferenceKeys::kCloseToTray)->trigger();
    tray.ExitAction()->trigger();
    QVERIFY(!m_frame->isVisible());
    // A window hidden in the tray is invisible too; IsClosing() is what tells a real exit from
    // that.
    QVERIFY(Status().IsClosing());
}

// The first Stop says at once that it waits for the download and shows that a stop is pending;
// the second ends the download at once, what it read is searched, and the entry says why.
void TrayAndHistoryTest::secondStopEndsTheDownloadAtOnce() {
    OneLineThenStall server;
    Lists(server.Url());
    m_frame->show();
    m_frame->Action(ID_SEARCH_START)->trigger();
    QTRY_VERIFY(StatusText().startsWith(QStringLiteral(" Checking")));
    // The Checking text shows only that the download has begun. The pause gives the server's one
    // line time to arrive, because the match expected below comes from it.
    QTest::qWait(300);

    QAction* stop = m_frame->Action(ID_SEARCH_STOP);
    stop->trigger();
    QCOMPARE(StatusText(), QString::fromUtf8(MonitorSession::kStopping));
    QVERIFY(stop->isCheckable() && stop->isChecked());
    QVERIFY(stop->toolTip().contains(QStringLiteral("again")));
    // Checking straight after the first stop would prove little, as a run that was ending could
    // still be active. After 300 ms it shows that the stop really waits.
    QTest::qWait(300);
    QVERIFY2(Status().IsRunActive(), "the first stop waits for the download");
    QCOMPARE(StatusText(), QString::fromUtf8(MonitorSession::kStopping));

    QElapsedTimer timer;
    timer.start();
    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!Status().IsRunActive(), 3000);
    // The wait above would accept up to 3 seconds; this holds the stop to under 2 and prints the
    // time taken when it fails.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // The partial page still counts: "the needle before the stall" gives the one match, while the
    // interrupted download is entered separately as the one error.
    QCOMPARE(m_doc->GetMatchCount(), 1);
    QCOMPARE(m_doc->GetErrorCount(), 1);
    QCOMPARE(QString::fromStdString(m_doc->GetError(0)),
             QString::fromLatin1(kStoppedByUser) + server.Url());
    QVERIFY(!stop->isChecked());
    QCOMPARE(stop->toolTip(), QStringLiteral(" Stops monitoring web pages for words or phrases."));
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_START));
}

void TrayAndHistoryTest::closingHidesInTheTrayWhenAsked() {
    m_frame->show();
    TrayIcon& tray = m_frame->Tray();
    tray.SetTrayAvailable(true);
    // Off by default: closing closes.
    QVERIFY(!m_frame->OptionAction(PreferenceKeys::kCloseToTray)->isChecked());
    m_frame->OptionAction(PreferenceKeys::kCloseToTray)->trigger();
    // The file is read right after the switch is triggered, so the option has to be saved at once
    // and not at exit.
    QVERIFY(m_data->Read("preferences.conf").find("window.close_to_tray = on") !=
            std::string::npos);
    // close() returns false when the window refuses the close event. The window is then hidden,
    // but the status view has not begun to shut down.
    QVERIFY(!m_frame->close());
    QVERIFY(!m_frame->isVisible());
    QVERIFY(!Status().IsClosing());
    tray.ShowAction()->trigger();
    QVERIFY(m_frame->isVisible());

    // Without a tray to come back from, closing closes.
    tray.SetTrayAvailable(false);
    // The option is still on here; only the missing tray makes the difference.
    QVERIFY(m_frame->close());
    QVERIFY(Status().IsClosing());
}

void TrayAndHistoryTest::siteStatusPaneFollowsTheRun() {
    LocalPageServer server("<p>a needle</p>\n");
    Lists(server.Url(QStringLiteral("/a")), "0");
    m_frame->show();
    SiteStatusView& pane = m_frame->SiteStatus();
    QVERIFY(!pane.isVisible());
    pane.toggleViewAction()->trigger();
    QVERIFY(pane.isVisible());
    m_frame->Action(ID_SEARCH_START)->trigger();
    QTableWidget* table = pane.Table();
    // A cell without an item yields null, and this condition is evaluated again and again while
    // the run fills the table, so the row count and the item are checked before its text is read.
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() == 1 && table->item(0, SiteStatusView::HTTP) &&
                                 table->item(0, SiteStatusView::HTTP)->text() == "200",
                             5000);
    QCOMPARE(table->item(0, SiteStatusView::SITE)->text(), server.Url(QStringLiteral("/a")));
    // The body "<p>a needle</p>\n" has 3 + 8 + 4 + 1 = 16 bytes; the headers are not counted.
    QCOMPARE(table->item(0, SiteStatusView::BYTES)->text(), QStringLiteral("16"));
    QCOMPARE(table->item(0, SiteStatusView::FAILURES)->text(), QStringLiteral("0"));
    QVERIFY(!table->item(0, SiteStatusView::LAST_MATCH)->text().isEmpty());
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    // After the run the columns still fill the pane's width, as they did at first.
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->StatusView().Session().IsRunActive(), 5000);
    // Lets pending layout work finish before the widths are compared.
    QApplication::processEvents();
    QVERIFY2(table->horizontalHeader()->length() >= table->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2")
                            .arg(table->horizontalHeader()->length())
                            .arg(table->viewport()->width())));
}

void TrayAndHistoryTest::historyDialogNewestFirstFilteredAndOpens() {
    // The entries are appended oldest first, 100 seconds apart, and the dialog reverses them: row
    // 0 is the javascript: entry, row 1 the bond and row 2 the first stock entry. Column 3 shows
    // only what follows "html text:" in the record, such as "STOCK one".
    HistoryFile history(m_data->File("history.csv").string());
    history.Append("http://a.example.org/", "stock",
                   "stock found at http://a.example.org/ in "
                   "the following html text: STOCK one",
                   1700000000);
    history.Append("https://b.example.org/", "bond",
                   "bond found at https://b.example.org/ in "
                   "the following html text: BOND two",
                   1700000100);
    history.Append("javascript:alert(1)", "stock",
                   "stock found at javascript:alert(1) in the "
                   "following html text: STOCK",
                   1700000200);
    HistoryDlg dlg(history, m_frame.get());
    auto* table = dlg.findChild<QTableWidget*>(QStringLiteral("entries"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("javascript:alert(1)"));
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("STOCK one"));

    dlg.SetFilter(QStringLiteral("BOND"));
    // Filtering hides rows and does not remove them, so row numbers stay the same under every
    // filter.
    QVERIFY(table->isRowHidden(0) && !table->isRowHidden(1) && table->isRowHidden(2));
    dlg.SetFilter(QStringLiteral("a.example"));
    QVERIFY(table->isRowHidden(0) && table->isRowHidden(1) && !table->isRowHidden(2));
    // Clears the filter so that rows 0 and 1 can both be selected below.
    dlg.SetFilter({});

    QStringList opened;
    QList<QUrl> desktop;
    // Stands in for the desktop's browser: it records the address and returns true, as if the page
    // had been opened.
    m_frame->SetExternalOpener([&](const QUrl& url) {
        desktop << url;
        return true;
    });
    // The dialog only emits the chosen address; the test passes it on to the frame. Thus "opened"
    // holds what the dialog asked for and "desktop" what the frame let through.
    connect(&dlg, &HistoryDlg::OpenSite, this, [&](const QString& site) {
        opened << site;
        m_frame->OpenSite(site);
    });
    auto* open = dlg.findChild<QPushButton*>(QStringLiteral("open"));
    QVERIFY(!open->isEnabled());
    for (const int row : {1, 0}) {
        table->selectRow(row);
        QVERIFY(open->isEnabled());
        open->click();
    }
    QCOMPARE(opened, (QStringList{"https://b.example.org/", "javascript:alert(1)"}));
    // Only an address a run could download is handed to the desktop.
    QCOMPARE(desktop, QList<QUrl>{QUrl(QStringLiteral("https://b.example.org/"))});
}

void TrayAndHistoryTest::optionsAreSavedAndANotificationClickShowsThePage() {
    QAction* notify = m_frame->OptionAction(PreferenceKeys::kNotify);
    QAction* newOnly = m_frame->OptionAction(PreferenceKeys::kNewOnly);
    QVERIFY(notify->isChecked()); // on in the window program unless the file says otherwise
    QVERIFY(!newOnly->isChecked());
    notify->trigger();
    newOnly->trigger();
    Preferences saved;
    saved.Load();
    // Each default passed here is the opposite of the value expected, so an entry missing from the
    // file would fail the check instead of passing by its default.
    QCOMPARE(saved.GetFlag(PreferenceKeys::kNotify, true), false);
    QCOMPARE(saved.GetFlag(PreferenceKeys::kNewOnly, false), true);

    LocalPageServer server("<p>the page</p>");
    const QString page = server.Url(QStringLiteral("/page"));
    m_frame->hide();
    // Calls the click handler through the SessionFrontEnd interface, so no real notification has
    // to be shown. The window was hidden first, so its being visible afterwards is the click's
    // doing.
    static_cast<SessionFrontEnd&>(Status()).NotificationClicked(page.toStdString());
    QVERIFY(m_frame->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->HtmlView().url(), QUrl(page), 5000);
}

// The tests' session bus leads nowhere, as on a desktop without a notification service: the
// tray's own message stands in for each notification, and clicking it shows the page.
void TrayAndHistoryTest::withoutANotificationServiceTheTraySpeaks() {
    LocalPageServer server("<p>a needle</p>\n<p>another needle</p>\n");
    const QString page = server.Url(QStringLiteral("/page"));
    Lists(page);
    // Replaces the single word that Lists() wrote, and must do so before the run starts.
    m_data->Write(QStringLiteral("words.dat"), "needle\r\nanother\r\n");
    m_frame->Tray().SetTrayAvailable(true);
    m_frame->show();
    m_frame->Action(ID_SEARCH_START)->trigger();
    // One record is made for each word found, not for each place: "needle" stands on both lines
    // and "another" on one, which gives 2 matches and not 3.
    QTRY_COMPARE_WITH_TIMEOUT(m_doc->GetMatchCount(), 2, 5000);
    // The tray message is waited for separately, since it need not be there as soon as the record
    // is. The title names "another", the second word in the list, so it belongs to the last of the
    // two messages.
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->Tray().LastMessageTitle(),
                              QStringLiteral("another found at ") + page, 5000);
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    QTRY_VERIFY(!Status().IsRunActive());
    // The absent notification service must not show up as an error of the run.
    QCOMPARE(m_doc->GetErrorCount(), 0);
    m_frame->hide();
    // Emits the tray's signal directly in place of a real click on the message balloon.
    Q_EMIT m_frame->Tray().MessageClicked(page);
    QVERIFY(m_frame->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->HtmlView().url(), QUrl(page), 5000);
}

TARVOLK_QT_TEST(TrayAndHistoryTest)

#include "TrayAndHistoryTest.moc"

// SPDX-License-Identifier: Apache-2.0
// The main frame, its three panes and the monitoring commands of the status view, with the real
// worker against servers of the test's own on 127.0.0.1.

#include "core/Messages.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "engine/fetch/CurlGlobal.h"
#include "frontend/ProgressText.h"
#include "frontend/SearchStart.h"
#include "session/MonitorSession.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/LocalPageServer.h"
#include "tests/ui/ModalDismisser.h"
#include "ui/AlertRuleDlg.h"
#include "ui/Commands.h"
#include "ui/ErrorsScrollDisplay.h"
#include "ui/HelpBrowserWindow.h"
#include "ui/HtmlDisplay.h"
#include "ui/MainFrame.h"
#include "ui/MatchModeDlg.h"
#include "ui/PaneSplitter.h"
#include "ui/ProgressStatusBar.h"
#include "ui/ScrollDisplay.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Drives a real main frame through its commands and checks what follows: toolbar, status line,
// panes, dialogs and saved files. Qt Test calls init and cleanup around each test, so a test
// starts with its own data directory, document and frame. Tests that need a run write its lists
// with StartWith and then wait with the QTRY macros, which keep the event loop turning while the
// worker reports. Other tests leave the worker out and hand progress codes straight to the
// session. Modal dialogs open inside trigger(), so a ModalDismisser has to exist before the
// command that opens them.
const std::vector<int> kIdleToolbar = {ID_SEARCH_START, ID_EDIT_WEBSITES, ID_EDIT_WORDS,
                                       ID_EDIT_RATE,    ID_EMAIL_SETUP,   ID_ALERT_OFF};
// The commands that are off during a run and on again after it. The start, stop and alert commands
// are left out because they follow other rules.
const int kEditCommands[] = {ID_EDIT_WEBSITES, ID_EDIT_WORDS, ID_EDIT_RATE, ID_EMAIL_SETUP};

// An address on 127.0.0.1 where nothing listens.
QString ClosedPortUrl() {
    // Asks for a port on each call, and nothing promises the same one twice. A test that later
    // compares texts with the address keeps it in a variable.
    return QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort());
}

// Reads the bytes as UTF-8, so that texts from the core can be compared with QString values.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order of
// declaration. A test that is not declared among them is not run.
class ViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void toolbarAtStart();
    // A slot ending in _data fills the table for the slot with the rest of its name. That slot
    // then runs once per row, with init and cleanup around each row.
    void toolbarRefresh_data();
    void toolbarRefresh();
    void statusBarParts_data();
    void statusBarParts();
    void paneRows();
    void panesShrinkFromTheBottom();
    void progressTexts_data();
    void progressTexts();
    void progressPositionMovesOnlyTheBar();
    void haltRestoresIdle();
    void alertCommandsWhileIdle();
    void startAsksForSitesThenGivesUp();
    void startSavesSiteFromDialogThenAsksForWords();
    void runShowsRecordsErrorsAndPage();
    void missingRateCountsDownFromTen();
    void sitesLeftOutAreReported();
    void stoppingKeepsStopAndCloseIsPrompt();
    void sentCallsAreHandledAndReleasedOnClose();
    void showMatchNavigates();
    void lowerPanesLeaveCommandsAlone();
    void scrollAreaGrowsWithList();
    void longErrorLinesShowWholeAsTooltip();
    void helpPageLookup();
    void helpFailureIsReported();
    void helpFallsBackToOwnBrowser();
    void failedSaveIsReported();
    void matchModeIsChosenSavedAndShown();
    void alertRuleIsChosenSavedAndShown();
    void renderedModeRunsInTheWindowProgram();

private:
    // The reference points into m_frame, so it must not be kept beyond cleanup.
    CScrollDisplay& Status() { return m_frame->StatusView(); }
    QString StatusText() { return m_frame->ProgressBar().StatusText(); }
    // Uses the action without a null check, so pass only ids for which the frame has an action.
    bool Enabled(int id) { return m_frame->Action(id)->isEnabled(); }
    void StartWith(const QStringList& sites, const QByteArray& rate);

    // Declared so that each member comes after what it depends on. Destruction in reverse order
    // would then match what cleanup does by hand.
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<CWexDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

// The data directory has to be in place before the settings store is reset and before the document
// and the frame are built, so that none of them starts out with the directory of the test before.
void ViewsTest::init() {
    m_data = std::make_unique<TempDataDir>();
    ResetSettingsStore();
    m_doc = std::make_unique<CWexDoc>();
    m_frame = std::make_unique<CMainFrame>(*m_doc);
}

// Takes things down in the reverse order of init: the frame was built on *m_doc and must go before
// it, and the directory outlasts both.
void ViewsTest::cleanup() {
    m_frame.reset();
    m_doc.reset();
    m_data.reset();
}

// Writes the files first, because triggering the start command makes the frame read them. The word
// is the same in every run, "needle". On return the start has been decided, but the worker's
// results are still to come. If the start opens a message box, this call does not return until
// something closes it.
void ViewsTest::StartWith(const QStringList& sites, const QByteArray& rate) {
    // Each entry ends in CR LF, the last one too: the sites a and b become "a\r\nb\r\n".
    m_data->Write(QStringLiteral("websites.dat"),
                  (sites.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
    m_data->Write(QStringLiteral("words.dat"), "needle\r\n");
    // An empty rate leaves settings.dat unwritten, which is how a test gets a run without a saved
    // rate.
    if (!rate.isEmpty())
        m_data->Write(QStringLiteral("settings.dat"), rate);
    m_frame->show();
    m_frame->Action(ID_SEARCH_START)->trigger();
}

void ViewsTest::toolbarAtStart() {
    // Compares the order as well as the set: start in slot 0, the edit commands in slots 1 to 4,
    // the alert switch in slot 5.
    QCOMPARE(m_frame->ToolbarCommands(), kIdleToolbar);
    QCOMPARE(m_frame->ToolBar().iconSize(), QSize(64, 64));
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Tarvolk - Wex"));

    // Rows are looked up by id, so their order means nothing. The table also holds the two actions
    // that are not on the idle toolbar, alert on and stop: they exist from the start and are
    // swapped in later. Tips are compared exactly, with leading and double blanks.
    const struct {
        int id;
        int image;
        const char* tip;
    } expected[] = {
        {ID_SEARCH_START, 0, " Starts monitoring web pages for words or phrases."},
        {ID_EDIT_WEBSITES, 1,
         " Edit desired web pages to continuously check for words or phrases."},
        {ID_EDIT_RATE, 3, " Change the rate used to check web pages."},
        {ID_EDIT_WORDS, 2, " Edit desired search words or phrases."},
        {ID_ALERT_ON, 5, " Turns audible alert on,  to notify you when search words are found."},
        {ID_SEARCH_STOP, 6, " Stops monitoring web pages for words or phrases."},
        {ID_ALERT_OFF, 7, " Turns audible alert off."},
        {ID_EMAIL_SETUP, 4, " Setup to receive email alerts."},
    };
    for (const auto& e : expected) {
        QAction* action = m_frame->Action(e.id);
        QVERIFY(action);
        QCOMPARE(action->toolTip(), QString::fromLatin1(e.tip));
        QCOMPARE(action->property("image").toInt(), e.image);
        QVERIFY2(action->isEnabled(), qPrintable(QString::number(e.id)));
        // Alert on and alert off are two plain actions that take turns in one slot, not one button
        // that stays pressed.
        QVERIFY(!action->isCheckable());
    }
    // The status view keeps its own flags for the edit commands, and they must agree with the
    // enabled state of the actions.
    QCOMPARE(Status().IsEditWebSitesEnabled(), 1);
    QCOMPARE(Status().IsEditWordsEnabled(), 1);
    QCOMPARE(Status().IsEditRateEnabled(), 1);
    QCOMPARE(Status().IsEmailSetupEnabled(), 1);
}

// Only slots 0 and 5 vary. The run decides the first and the sound the last, independently, so
// four rows cover every combination.
void ViewsTest::toolbarRefresh_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("audible");
    QTest::addColumn<int>("slot0");
    QTest::addColumn<int>("image0");
    QTest::addColumn<int>("slot5");
    QTest::addColumn<int>("image5");
    // Table cells are typed, and a value must have exactly the type of its column. Hence the casts
    // of the ids to int.
    QTest::newRow("idle, sound on")
        << false << true << int(ID_SEARCH_START) << 0 << int(ID_ALERT_OFF) << 7;
    QTest::newRow("idle, sound off")
        << false << false << int(ID_SEARCH_START) << 0 << int(ID_ALERT_ON) << 5;
    QTest::newRow("running, sound on")
        << true << true << int(ID_SEARCH_STOP) << 6 << int(ID_ALERT_OFF) << 7;
    QTest::newRow("running, sound off")
        << true << false << int(ID_SEARCH_STOP) << 6 << int(ID_ALERT_ON) << 5;
}

void ViewsTest::toolbarRefresh() {
    QFETCH(bool, running);
    QFETCH(bool, audible);
    QFETCH(int, slot0);
    QFETCH(int, image0);
    QFETCH(int, slot5);
    QFETCH(int, image5);
    // Takes both states as arguments, so no run has to be started and the document's own alert
    // setting plays no part here.
    m_frame->RefreshToolbar(running, audible);
    const std::vector<int> expected = {slot0,        ID_EDIT_WEBSITES, ID_EDIT_WORDS,
                                       ID_EDIT_RATE, ID_EMAIL_SETUP,   slot5};
    QCOMPARE(m_frame->ToolbarCommands(), expected);
    const QList<QAction*> actions = m_frame->ToolBar().actions();
    QCOMPARE(actions[0]->property("image").toInt(), image0);
    QCOMPARE(actions[5]->property("image").toInt(), image5);
    // In the middle slots the image number equals the slot number: the words command, for example,
    // sits in slot 2 and has image 2.
    for (int slot = 1; slot <= 4; ++slot)
        QCOMPARE(actions[slot]->property("image").toInt(), slot);
}

// The text part takes two thirds of the width, rounded down: 1024 * 2 / 3 is 682.67 and gives 682,
// 700 gives 466.
void ViewsTest::statusBarParts_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("edge");
    QTest::newRow("1000") << 1000 << 666;
    QTest::newRow("1024") << 1024 << 682;
    QTest::newRow("700") << 700 << 466;
}

void ViewsTest::statusBarParts() {
    QFETCH(int, width);
    QFETCH(int, edge);
    // Checks the arithmetic by itself first; the rest of the test checks that the laid-out bar
    // follows it.
    QCOMPARE(CProgressStatusBar::TextPartEdge(width), edge);

    CProgressStatusBar& bar = m_frame->ProgressBar();
    m_frame->show();
    // Clears a maximized state, in which the window would not take the size asked for on the next
    // line.
    m_frame->setWindowState(Qt::WindowNoState);
    m_frame->resize(width, 500);
    QTRY_COMPARE(bar.width(), width);
    QCOMPARE(bar.TextPart()->geometry().left(), 0);
    QCOMPARE(bar.TextPart()->width(), edge);
    // The progress bar begins where the text ends and reaches the right edge, with no gap or
    // overlap: at width 1000 it starts at 666 and is 334 wide.
    QCOMPARE(bar.ProgressBar()->x(), edge);
    QCOMPARE(bar.ProgressBar()->x() + bar.ProgressBar()->width(), width);
    QCOMPARE(bar.ProgressBar()->minimum(), 0);
    QCOMPARE(bar.ProgressBar()->maximum(), 100);
}

// A row is a quarter of the height of the primary screen. The two upper panes get one row each and
// the page view gets what is left, so its size is not compared.
void ViewsTest::paneRows() {
    const int row = CMainFrame::RowHeight();
    QCOMPARE(row, QGuiApplication::primaryScreen()->geometry().height() / 4);
    m_frame->showMaximized();
    // Layout happens after the window is shown. value(2) gives 0 as long as there is no third
    // size, so this waits without reading past the end of the list.
    QTRY_VERIFY(m_frame->Splitter().sizes().value(2) > 0);
    const QList<int> sizes = m_frame->Splitter().sizes();
    QCOMPARE(sizes.size(), 3);
    QCOMPARE(sizes[0], row);
    QCOMPARE(sizes[1], row);
    QCOMPARE(m_frame->Splitter().widget(0), &Status());
    QCOMPARE(m_frame->Splitter().widget(1), &m_frame->ErrorsView());
    QCOMPARE(m_frame->Splitter().widget(2), &m_frame->HtmlView());
}

// Too short a window shrinks the lowest pane first, down to nothing, then the middle one; grown
// again, the upper rows get their heights back. A dragged bar sets the heights kept.
void ViewsTest::panesShrinkFromTheBottom() {
    PaneSplitter& splitter = m_frame->Splitter();
    // Only the two upper panes have an ideal height. The lowest has none and takes the remainder.
    splitter.SetIdealHeights({200, 150});
    m_frame->show();
    m_frame->setWindowState(Qt::WindowNoState);
    m_frame->resize(800, 700);
    QTRY_COMPARE(m_frame->height(), 700);
    // The frame's height for panes of a given total height: the bars and the frame's toolbar,
    // menu and status line come on top.
    const int around = m_frame->height() - splitter.height() + 2 * splitter.handleWidth();
    // Three panes have two handles between them, and their heights are already part of `around`.
    // The argument is therefore the sum of the three pane heights alone.
    const auto heightFor = [&](int panes) { return around + panes; };
    struct Case {
        int panes;
        QList<int> sizes;
    };
    // Worked through: 600 leaves 250 for the lowest pane; 300 keeps the 200 and leaves 100 for the
    // middle one; 180 is less than the first ideal, so the top pane gets it all. The last case
    // must follow the small ones, since it shows that 200 and 150 come back after shrinking.
    const Case cases[] = {
        {600, {200, 150, 250}}, {300, {200, 100, 0}}, {180, {180, 0, 0}}, {500, {200, 150, 150}}};
    for (const Case& c : cases) {
        m_frame->resize(800, heightFor(c.panes));
        QTRY_COMPARE(splitter.sizes(), c.sizes);
    }
    // What the user drags to is kept from then on.
    splitter.setSizes({100, 150, 250});
    // QSplitter emits this signal when the user drags a handle but not on setSizes, so the test
    // sends it to make the new sizes count as dragged.
    Q_EMIT splitter.splitterMoved(100, 1);
    QCOMPARE(splitter.IdealHeights(), (QList<int>{100, 150}));
    m_frame->resize(800, heightFor(200));
    // With the kept heights of 100 and 150, a total of 200 gives 100 to the top pane, the other
    // 100 to the middle one and nothing to the lowest.
    QTRY_COMPARE(splitter.sizes(), (QList<int>{100, 100, 0}));
}

void ViewsTest::progressTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("lParam");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("expected");
    // The test sets this text before it reports the code. A row that expects it back says that the
    // code must leave the status line alone.
    const QString before = QStringLiteral("before");
    QTest::newRow("checking") << 0 << 0 << 0 << 0
                              << QStringLiteral(" Checking http://example.org/a ...");
    QTest::newRow("countdown 10")
        << 2 << 10 << 1 << 1
        << QStringLiteral(" Done  :  Checking next web page in 0010 secs.  :  Download Attempts "
                          "1  :  Download Errors 1 ");
    QTest::newRow("countdown 7") << 2 << 7 << 4 << 0
                                 << QStringLiteral(" Done  :  Checking next web page in 0007 "
                                                   "secs.  :  Download Attempts 4  :  Download "
                                                   "Errors 0 ");
    // From here the expected text comes from ProgressText itself, so these rows check that the
    // view passes the numbers on. The wording and the padding to four digits, 7 shown as 0007, are
    // pinned by the literal rows above.
    QTest::newRow("countdown 99") << 2 << 99 << 0 << 0 << Q(ProgressText::Countdown(99, 0, 0));
    QTest::newRow("countdown 100") << 2 << 100 << 0 << 0 << Q(ProgressText::Countdown(100, 0, 0));
    QTest::newRow("countdown 9999")
        << 2 << 9999 << 0 << 0 << Q(ProgressText::Countdown(9999, 0, 0));
    QTest::newRow("halted") << 3 << 0 << 12 << 3
                            << QStringLiteral(" Search Halted  :  Download Attempts 12  :  "
                                              "Download Errors 3 ");
    QTest::newRow("sending alert") << 4 << 0 << 0 << 0 << QStringLiteral(" Sending email alert...");
    // Codes above and below the known range must be ignored and must not blank the line.
    QTest::newRow("unknown code") << 9 << 0 << 0 << 0 << before;
    QTest::newRow("negative code") << -1 << 0 << 0 << 0 << before;
}

void ViewsTest::progressTexts() {
    QFETCH(int, code);
    QFETCH(int, lParam);
    QFETCH(int, attempts);
    QFETCH(int, errors);
    QFETCH(QString, expected);
    // The row for code 0 names this site in its text. In the other rows it has no effect.
    m_doc->AddSite("http://example.org/a");
    m_doc->SetDownloadAttempts(attempts);
    m_doc->SetDownloadErrors(errors);
    m_frame->SetStatusText(QStringLiteral("before"));
    // Called directly on the test's own thread, so the text is already there on return and needs
    // no waiting.
    Status().Session().OnSearchProgress(code, lParam);
    QCOMPARE(StatusText(), expected);
}

void ViewsTest::progressPositionMovesOnlyTheBar() {
    m_frame->SetStatusText(QStringLiteral("kept"));
    // The final 0 checks that the bar also goes back, as it has to when the next download begins
    // after a full one.
    for (const int percent : {0, 5, 10, 50, 70, 100, 0}) {
        Status().Session().OnSearchProgress(PROGRESS_POSITION, percent);
        QCOMPARE(m_frame->ProgressBar().Progress(), percent);
    }
    QCOMPARE(StatusText(), QStringLiteral("kept"));
}

void ViewsTest::haltRestoresIdle() {
    // A run whose alert was switched off meanwhile.
    m_frame->RefreshToolbar(true, true);
    // Puts the view by hand into the state of a run, with all four edit commands off, so that the
    // halt has something to restore.
    Status().EnableEditWebSites(0);
    Status().EnableEditWords(0);
    Status().EnableEditRate(0);
    Status().EnableEmailSetup(0);
    // The toolbar was drawn with sound on, and the document now says off. The halt must read the
    // document again: the last slot is expected to offer alert on, not the button it showed
    // before.
    m_doc->SetAudibleAlert(0);
    m_doc->SetDownloadAttempts(5);
    m_doc->SetDownloadErrors(2);

    Status().Session().OnSearchProgress(PROGRESS_HALTED, 0);

    QCOMPARE(StatusText(), Q(ProgressText::Halted(5, 2)));
    const std::vector<int> expected = {ID_SEARCH_START, ID_EDIT_WEBSITES, ID_EDIT_WORDS,
                                       ID_EDIT_RATE,    ID_EMAIL_SETUP,   ID_ALERT_ON};
    QCOMPARE(m_frame->ToolbarCommands(), expected);
    for (const int id : kEditCommands)
        QVERIFY(Enabled(id));
    QCOMPARE(Status().IsEmailSetupEnabled(), 1);
}

// The last slot offers the opposite of the present state, so switching the sound off brings up
// alert on, and back. The first slot and the edit commands must not change on the way.
void ViewsTest::alertCommandsWhileIdle() {
    m_frame->Action(ID_ALERT_OFF)->trigger();
    QCOMPARE(m_doc->GetAudibleAlert(), 0);
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_START));
    QCOMPARE(m_frame->ToolbarCommands().back(), int(ID_ALERT_ON));
    m_frame->Action(ID_ALERT_ON)->trigger();
    QCOMPARE(m_doc->GetAudibleAlert(), 1);
    QCOMPARE(m_frame->ToolbarCommands(), kIdleToolbar);
    for (const int id : kEditCommands)
        QVERIFY(Enabled(id));
}

void ViewsTest::startAsksForSitesThenGivesUp() {
    int slot0WhileAsking = 0;
    bool editsWhileAsking = true;
    // Runs while trigger() is still inside the modal dialog, the only time this state can be seen.
    // Each call overwrites both values, so the checks below see the state at the last dialog
    // handled. The two start values are the opposite of what is expected, so a callback that never
    // runs makes the test fail.
    ModalDismisser dismisser([&](QDialog& dialog) {
        slot0WhileAsking = m_frame->ToolbarCommands().front();
        editsWhileAsking = Enabled(ID_EDIT_WEBSITES) || Enabled(ID_EMAIL_SETUP);
        dialog.reject();
    });
    m_frame->show();
    m_frame->Action(ID_SEARCH_START)->trigger();

    // Why the dialog opens, first; then the dialog; then the program's message.
    const auto& seen = dismisser.Seen();
    // All three dialogs have come and gone by now, since trigger() returns only after the last is
    // closed.
    QCOMPARE(seen.size(), std::size_t(3));
    QCOMPARE(seen[0].className, QStringLiteral("QMessageBox"));
    QVERIFY2(seen[0].text.startsWith(QStringLiteral("The web site list is empty")),
             qPrintable(seen[0].text));
    QCOMPARE(seen[0].icon, QMessageBox::Information);
    QCOMPARE(seen[1].className, QStringLiteral("CWebSitesDlg"));
    // The toolbar changes to its running state before the lists are asked for, so giving up has to
    // change it back, as the checks further down confirm.
    QCOMPARE(slot0WhileAsking, int(ID_SEARCH_STOP));
    QVERIFY(!editsWhileAsking);
    QCOMPARE(seen[2].className, QStringLiteral("QMessageBox"));
    QCOMPARE(seen[2].title, QStringLiteral("Tarvolk"));
    QCOMPARE(seen[2].text, QStringLiteral("A web site must be entered to perform a search"));
    QCOMPARE(seen[2].icon, QMessageBox::Critical);

    QCOMPARE(m_frame->ToolbarCommands(), kIdleToolbar);
    for (const int id : kEditCommands)
        QVERIFY(Enabled(id));
    QCOMPARE(Status().Session().IsSearching(), 0);
    QVERIFY(!Status().IsRunActive());
    // A list that was never filled in must not leave an empty file behind.
    QVERIFY(!m_data->Exists(QStringLiteral("websites.dat")));
}

void ViewsTest::startSavesSiteFromDialogThenAsksForWords() {
    const QString site = ClosedPortUrl();
    // Tells the dialogs apart by class name. Adding to g_webSites before accepting has the effect
    // of typing a site and pressing OK; every other dialog is rejected, which ends the start at
    // the word list.
    ModalDismisser dismisser([&](QDialog& dialog) {
        if (QString::fromLatin1(dialog.metaObject()->className()) == "CWebSitesDlg") {
            g_webSites.Add(site.toStdString());
            dialog.accept();
        } else {
            dialog.reject();
        }
    });
    m_frame->show();
    m_frame->Action(ID_SEARCH_START)->trigger();

    const auto& seen = dismisser.Seen();
    // In order: the notice and dialog for sites, the notice and dialog for words, and the message
    // that the start is given up.
    QCOMPARE(seen.size(), std::size_t(5));
    QCOMPARE(seen[1].className, QStringLiteral("CWebSitesDlg"));
    QVERIFY2(seen[2].text.startsWith(QStringLiteral("The search word list is empty")),
             qPrintable(seen[2].text));
    QCOMPARE(seen[3].className, QStringLiteral("CSearchWordsDlg"));
    QCOMPARE(seen[4].text,
             QStringLiteral("A search word or phrase must be entered to perform a search"));
    QCOMPARE(seen[4].icon, QMessageBox::Critical);
    // The site is saved as soon as its dialog is accepted. It stays saved although the start fails
    // later, while the rejected word list writes nothing.
    QCOMPARE(m_data->Read(QStringLiteral("websites.dat")), (site + "\r\n").toUtf8());
    QVERIFY(!m_data->Exists(QStringLiteral("words.dat")));
    QCOMPARE(m_frame->ToolbarCommands(), kIdleToolbar);
    QVERIFY(!Status().IsRunActive());
}

void ViewsTest::runShowsRecordsErrorsAndPage() {
    // The page spells the word with a capital and the list does not, so a match also shows that
    // case is ignored.
    LocalPageServer server("<html><body><p>The Needle is here</p></body></html>");
    QVERIFY(server.IsListening());
    const QString closed = ClosedPortUrl();
    const QString page = server.Url(QStringLiteral("/page.html"));
    // A leftover record that must be gone once the run reports. If it stayed, the needle record
    // would not be at index 0 and the count would be 2.
    m_doc->AddMatch("left from an earlier run");
    StartWith({closed, page}, "1");

    // Checked without waiting: the toolbar and the edit commands have changed by the time the
    // start command returns.
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_STOP));
    for (const int id : kEditCommands)
        QVERIFY(!Enabled(id));
    QVERIFY(Enabled(ID_SEARCH_STOP));
    QCOMPARE(Status().Session().IsSearching(), 1);

    // The worker empties the records of the run before and then finds the word once.
    QTRY_VERIFY_WITH_TIMEOUT(
        Q(m_doc->GetMatch(0)).startsWith(QStringLiteral("needle found at ") + page), 8000);
    QCOMPARE(m_doc->GetMatchCount(), 1);
    // The closed address stands first in the list, so its error is already recorded when the match
    // on the second site appears.
    QCOMPARE(m_doc->GetErrorCount(), 1);
    QCOMPARE(Q(m_doc->GetError(0)), QStringLiteral("Unable to open requested URL - ") + closed +
                                        QStringLiteral(" (Connection refused)"));
    // LineTop(1) is where a second line would begin, so it is also the height of a list with
    // exactly one line. The wait is needed because the view follows the record a little later.
    QTRY_COMPARE(Status().ContentSize().height(), Status().LineTop(1));
    QTRY_COMPARE(m_frame->ErrorsView().ContentSize().height(), m_frame->ErrorsView().LineTop(1));
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->HtmlView().url(), QUrl(page), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        StatusText().startsWith(QStringLiteral(" Done  :  Checking next web page in 0001 secs.")),
        5000);

    // The alert switch leaves the stop button where it is.
    m_frame->Action(ID_ALERT_OFF)->trigger();
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_STOP));
    QCOMPARE(m_frame->ToolbarCommands().back(), int(ID_ALERT_ON));
    m_frame->Action(ID_ALERT_ON)->trigger();
    QCOMPARE(m_frame->ToolbarCommands().back(), int(ID_ALERT_OFF));

    m_frame->Action(ID_SEARCH_STOP)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(StatusText().startsWith(QStringLiteral(" Search Halted")), 5000);
    // How many checks were made depends on timing, so the expected text is built from the
    // document's counters and not from fixed numbers.
    QCOMPARE(StatusText(),
             Q(ProgressText::Halted(m_doc->GetDownloadAttempts(), m_doc->GetDownloadErrors())));
    QCOMPARE(m_frame->ToolbarCommands(), kIdleToolbar);
    for (const int id : kEditCommands)
        QVERIFY(Enabled(id));
    QVERIFY(!Status().IsRunActive());
    // The records stay until the next run's worker begins.
    QCOMPARE(m_doc->GetMatchCount(), 1);
}

// Without settings.dat the rate is 10. The one site refuses the connection, so the first countdown
// shows one attempt and one error.
void ViewsTest::missingRateCountsDownFromTen() {
    StartWith({ClosedPortUrl()}, {});
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(), Q(ProgressText::Countdown(10, 1, 1)), 5000);
    QCOMPARE(g_searchRate.load(), 10);
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    // Still one attempt: a stop during the countdown ends the run without another check.
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(), Q(ProgressText::Halted(1, 1)), 3000);
    // The default is used but not written to disk.
    QVERIFY(!m_data->Exists(QStringLiteral("settings.dat")));
}

void ViewsTest::sitesLeftOutAreReported() {
    QStringList sites;
    // One site more than a run takes. The number at the end makes every address different, so none
    // is a duplicate of another.
    for (int i = 0; i < SearchStart::kMaxSites + 1; ++i)
        sites << ClosedPortUrl() + QString::number(i);
    // Has to stand before StartWith, because the message box opens inside the start and would
    // block it.
    ModalDismisser dismisser;
    StartWith(sites, "1");
    QCOMPARE(dismisser.Seen().size(), std::size_t(1));
    // The first count is the one site too many; the second is zero, as the single word fits.
    QCOMPARE(dismisser.Seen()[0].text, Q(SearchStart::LeftOutMessage({1, 0})));
    QCOMPARE(dismisser.Seen()[0].icon, QMessageBox::Information);
    QCOMPARE(m_doc->GetSiteCount(), SearchStart::kMaxSites);
    // The message only informs: the run goes on with the sites that fit.
    QVERIFY(Status().IsRunActive());
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!Status().IsRunActive(), 5000);
    QCOMPARE(m_frame->ToolbarCommands(), kIdleToolbar);
}

void ViewsTest::stoppingKeepsStopAndCloseIsPrompt() {
    LocalPageServer stalled({}, true);
    QVERIFY(stalled.IsListening());
    StartWith({stalled.Url()}, "1");
    // Waits until the server has the connection, so that the stop below arrives in the middle of a
    // download and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(stalled.Connections() >= 1, 5000);
    QTRY_COMPARE(StatusText(), Q(ProgressText::Checking(stalled.Url().toStdString())));

    // Stopping: the worker is still in its download.
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    // Lets events through for a moment. If the run had already ended, the halt would be handled
    // here and the start button would be back.
    QTest::qWait(100);
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_STOP));
    m_frame->Action(ID_ALERT_OFF)->trigger();
    QCOMPARE(m_frame->ToolbarCommands().front(), int(ID_SEARCH_STOP));
    QCOMPARE(m_frame->ToolbarCommands().back(), int(ID_ALERT_ON));
    QVERIFY(!Enabled(ID_EDIT_WEBSITES));
    QVERIFY(Status().IsRunActive());

    QElapsedTimer timer;
    timer.start();
    // The worker is still waiting for a server that does not answer. Closing must break that off
    // and end the run, not sit out the download; two seconds is the limit.
    QVERIFY(m_frame->close());
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!Status().IsRunActive());
    QVERIFY(Status().IsClosing());
}

// Send blocks the calling thread until the window's thread has handled the call. So the sender
// needs a thread of its own, and `returned` is atomic because two threads use it.
void ViewsTest::sentCallsAreHandledAndReleasedOnClose() {
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        Status().Session().Send(WM_SEARCH_PROGRESS, PROGRESS_COUNTDOWN, 5);
        returned = true;
    });
    // The wait runs the event loop, which is what delivers the call. Joining the thread without it
    // would block both threads for good.
    QTRY_VERIFY(returned.load());
    sender.join();
    QCOMPARE(StatusText(), Q(ProgressText::Countdown(5, 0, 0)));

    // Nobody handles events now: closing must still let the sender go.
    returned = false;
    std::thread waiting([&] {
        Status().Session().Send(WM_SEARCH_PROGRESS, PROGRESS_COUNTDOWN, 4);
        returned = true;
    });
    // A plain sleep on purpose: QTest::qWait would process events and handle the call, and then
    // nothing would be left for Shutdown to release.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QVERIFY(!returned.load());
    Status().Shutdown();
    waiting.join();
    QVERIFY(returned.load());
    // The released call must not be carried out late. Even with events processed again, the text
    // stays at 5 and does not become 4.
    QCoreApplication::processEvents();
    QCOMPARE(StatusText(), Q(ProgressText::Countdown(5, 0, 0)));
}

void ViewsTest::showMatchNavigates() {
    CHtmlDisplay& html = m_frame->HtmlView();
    // Collects every finished load. It is cleared before a step, so that an earlier load cannot
    // satisfy the next wait.
    QSignalSpy finished(&html, &CHtmlDisplay::loadFinished);
    const QString local = CHtmlDisplay::LocalPagePath();
    // Waits until the view has loaded `url` completely.
    const auto loaded = [&](const QUrl& url) {
        // The address alone is not enough, since it can change before the page is there. The last
        // signal must also carry true, Qt's sign for a load that succeeded.
        return html.url() == url && !finished.isEmpty() && finished.last().value(0).toBool();
    };

    // No local page: the built-in one, and nothing is written.
    html.OnShowMatch(SHOW_LOCAL_PAGE);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    QVERIFY(!html.url().isLocalFile());
    QVERIFY(!QFile::exists(local));

    m_data->Write(QStringLiteral("pgmatch.html"), "<html><body>local</body></html>");
    finished.clear();
    // Goes through the session this time, as a worker's request would, so the way from the message
    // to the page view is tested as well.
    Status().Session().Post(WM_SHOW_MATCH, SHOW_LOCAL_PAGE, 0);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(QUrl::fromLocalFile(local)), 5000);

    LocalPageServer server("<html><body>site</body></html>");
    const QUrl first(server.Url(QStringLiteral("/a")));
    const QUrl second(server.Url(QStringLiteral("/b")));
    m_doc->AddSite(first.toString().toStdString());
    m_doc->AddSite(second.toString().toStdString());
    // The index counts from zero, so 1 selects the second site, /b.
    m_doc->SetSiteIndex(1);
    finished.clear();
    html.OnShowMatch(SHOW_CURRENT_SITE);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(second), 5000);
    // Past the end of the list the first site is current.
    m_doc->SetSiteIndex(5);
    finished.clear();
    html.OnShowMatch(SHOW_CURRENT_SITE);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(first), 5000);

    // Gives a late signal of the previous load time to arrive before the spy is cleared, so that
    // it is not taken for one caused by the calls below.
    QTest::qWait(100);
    finished.clear();
    // Neither 2 nor -1 is a known request. Both must be ignored: no load begins and the address
    // stays.
    html.OnShowMatch(2);
    html.OnShowMatch(-1);
    QTest::qWait(200);
    QVERIFY(finished.isEmpty());
    QCOMPARE(html.url(), first);
}

void ViewsTest::lowerPanesLeaveCommandsAlone() {
    m_frame->show();
    m_doc->RecordError("one");
    m_frame->ErrorsView().Refresh();
    // Runs with the commands off and then on, so that a pane that switched them in either
    // direction would be noticed.
    for (const int flag : {0, 1}) {
        Status().EnableEditWebSites(flag);
        Status().EnableEditWords(flag);
        Status().EnableEditRate(flag);
        Status().EnableEmailSetup(flag);
        QTest::mouseClick(m_frame->ErrorsView().viewport(), Qt::LeftButton);
        m_frame->ErrorsView().verticalScrollBar()->setValue(10);
        QTest::mouseClick(&m_frame->HtmlView(), Qt::LeftButton);
        QTest::keyClick(&m_frame->ErrorsView(), Qt::Key_F6);
        for (const int id : kEditCommands)
            QCOMPARE(Enabled(id), flag == 1);
        QVERIFY(Enabled(ID_SEARCH_START));
        QVERIFY(Enabled(ID_ALERT_OFF));
    }
}

void ViewsTest::scrollAreaGrowsWithList() {
    m_frame->show();
    CScrollDisplay& status = Status();
    // An empty list still has room for the banner, which is 35 pixels high and sets the least
    // width.
    QCOMPARE(status.ContentSize(), QSize(CLineListView::kBannerWidth, 35));
    for (int i = 0; i < 2000; ++i)
        m_doc->AddMatch("record " + std::to_string(i));
    // One line far wider than the banner, so that the width of the area must come from the longest
    // line.
    const std::string wide(1000, 'W');
    m_doc->AddMatch(wide);
    status.Refresh();
    // The 2000 records and the wide one make 2001 lines, and LineTop(2001) is the lower edge of
    // the last of them.
    QCOMPARE(status.ContentSize().height(), status.LineTop(2001));
    QVERIFY(status.ContentSize().height() > 5000);
    QCOMPARE(status.ContentSize().width(), status.fontMetrics().horizontalAdvance(Q(wide)));
    // The range ends where the last pixel of the content meets the edge of the pane, so one cannot
    // scroll past the end.
    QCOMPARE(status.verticalScrollBar()->maximum(),
             status.ContentSize().height() - status.viewport()->height());
    QCOMPARE(status.horizontalScrollBar()->maximum(),
             status.ContentSize().width() - status.viewport()->width());
    QCOMPARE(status.verticalScrollBar()->singleStep(), 50);
    // Page Down moves 500 pixels, whatever the pane's height.
    QCOMPARE(status.verticalScrollBar()->pageStep(), 500);
    QCOMPARE(status.horizontalScrollBar()->pageStep(), 500);
    status.verticalScrollBar()->setValue(0);
    QTest::keyClick(status.verticalScrollBar(), Qt::Key_PageDown);
    QCOMPARE(status.verticalScrollBar()->value(), 500);
    QCOMPARE(m_frame->ErrorsView().verticalScrollBar()->pageStep(), 500);

    // A new run empties the list: the area shrinks back to the banner.
    m_doc->ClearMatches();
    status.Refresh();
    // With only the banner left the content fits the pane, and there is nothing to scroll.
    QCOMPARE(status.ContentSize().height(), 35);
    QCOMPARE(status.verticalScrollBar()->maximum(), 0);

    for (int i = 0; i < 25; ++i)
        m_doc->RecordError("error " + std::to_string(i));
    m_frame->ErrorsView().Refresh();
    // 25 errors go in but the height is that of 20 lines: the errors view is limited to 20.
    QCOMPARE(m_frame->ErrorsView().ContentSize().height(), m_frame->ErrorsView().LineTop(20));
}

// An error entry longer than the pane is wide shows whole as the tooltip of its line, also
// when the pane is scrolled sideways; a line that fits shows none, nor does the banner.
void ViewsTest::longErrorLinesShowWholeAsTooltip() {
    m_frame->show();
    CErrorsScrollDisplay& errors = m_frame->ErrorsView();
    const std::string longEntry =
        "This SMTP server asked to try again later, can't send email alert. (reply to RCPT TO: " +
        std::string(400, 'x') + ")";
    m_doc->RecordError("short");
    m_doc->RecordError(longEntry);
    errors.Refresh();
    const int x = 5;
    // Turns a line index into a point in the viewport. LineTop counts from the top of the content,
    // so the scroll position is taken off, and half a line step moves the point away from the
    // line's edge.
    const auto lineMiddle = [&](int index) {
        return QPoint(x, errors.LineTop(index) - errors.verticalScrollBar()->value() +
                             errors.LineStep() / 2);
    };
    // The second line has to be visible, otherwise the points below would lie outside the pane.
    QVERIFY(errors.viewport()->height() > errors.LineTop(2));
    QCOMPARE(errors.LineAt(lineMiddle(1)), 1);
    QCOMPARE(errors.ToolTipAt(lineMiddle(1)), Q(longEntry));
    QCOMPARE(errors.ToolTipAt(lineMiddle(0)), QString());
    QCOMPARE(errors.ToolTipAt(QPoint(x, 5)), QString());  // the banner
    QCOMPARE(errors.ToolTipAt(lineMiddle(5)), QString()); // below the last line
    // The event Qt sends when the mouse rests on a spot. This covers the way from the event to the
    // shown tooltip, where the checks above ask ToolTipAt directly.
    QHelpEvent help(QEvent::ToolTip, lineMiddle(1), errors.viewport()->mapToGlobal(lineMiddle(1)));
    QApplication::sendEvent(errors.viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), Q(longEntry));
    QToolTip::hideText();
    // At the far right the start of every line is out of view. Even the entry "short" can no
    // longer be read then, so it gets a tooltip too.
    errors.horizontalScrollBar()->setValue(errors.horizontalScrollBar()->maximum());
    QCOMPARE(errors.ToolTipAt(lineMiddle(0)), QStringLiteral("short"));
}

// Adds one place after the other to show the order of the search: nothing gives an empty path,
// then ../share/tarvolk/help is found, and a help folder beside the program wins over it once it
// exists.
void ViewsTest::helpPageLookup() {
    QTemporaryDir base;
    const QString program = base.filePath(QStringLiteral("bin"));
    QDir().mkpath(program);
    QCOMPARE(CMainFrame::FindHelpPage(program), QString());

    const QString shared = base.filePath(QStringLiteral("share/tarvolk/help"));
    QDir().mkpath(shared);
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The lookup asks only whether the page exists.
    QFile(shared + "/index.html").open(QIODevice::WriteOnly);
    // The result has links and ".." resolved. The temporary directory may itself lie behind a
    // link, so the expected path is resolved in the same way.
    QCOMPARE(CMainFrame::FindHelpPage(program),
             QFileInfo(shared + "/index.html").canonicalFilePath());

    QDir().mkpath(program + "/help");
    QFile(program + "/help/index.html").open(QIODevice::WriteOnly);
    QCOMPARE(CMainFrame::FindHelpPage(program),
             QFileInfo(program + "/help/index.html").canonicalFilePath());
}

void ViewsTest::helpFailureIsReported() {
    // A precondition: with a help page near the test program the command would open it and no
    // message would appear.
    QVERIFY(CMainFrame::FindHelpPage(QCoreApplication::applicationDirPath()).isEmpty());
    ModalDismisser dismisser;
    m_frame->OnHelpWith();
    QCOMPARE(dismisser.Seen().size(), std::size_t(1));
    QVERIFY(dismisser.Seen()[0].text.startsWith(QStringLiteral("Failed to launch help.\n\n")));
    QVERIFY(dismisser.Seen()[0].text.contains(QStringLiteral("help/index.html")));
    QCOMPARE(dismisser.Seen()[0].title, QStringLiteral("Tarvolk"));
}

// Where the desktop cannot open the help page, the program's own browser shows it, quietly.
void ViewsTest::helpFallsBackToOwnBrowser() {
    m_data->Write(QStringLiteral("index.html"), "<html><head><title>Help page</title></head>"
                                                "<body>help</body></html>");
    const QString page = m_data->File(QStringLiteral("index.html"));
    QList<QUrl> asked;
    bool desktopWorks = true;
    // Records each address and answers with the flag. The flag is captured by reference, so
    // changing it later changes the answer without setting a new opener.
    m_frame->SetExternalOpener([&](const QUrl& url) {
        asked << url;
        return desktopWorks;
    });
    ModalDismisser dismisser;
    m_frame->ShowHelp(page);
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(page)});
    // The program's own window is created only when it is needed, so the pointer stays null while
    // the desktop does the job.
    QVERIFY(!m_frame->HelpWindow());

    desktopWorks = false;
    m_frame->ShowHelp(page);
    QVERIFY(m_frame->HelpWindow());
    QVERIFY(m_frame->HelpWindow()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->HelpWindow()->url(), QUrl::fromLocalFile(page), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->HelpWindow()->windowTitle(), QStringLiteral("Help page"),
                              5000);
    // The desktop is asked again the second time; its earlier success is not remembered as an
    // answer.
    QCOMPARE(asked.size(), 2);
    QVERIFY(dismisser.Seen().empty());
}

void ViewsTest::failedSaveIsReported() {
    // A data directory below a plain file can never be made, whoever runs the test.
    m_data->Write(QStringLiteral("plain"), "x");
    const QString blocked = m_data->File(QStringLiteral("plain/sub"));
    // Changed after the frame was built, and the message below names the new folder. The directory
    // is thus looked up at the time of saving.
    qputenv("TARVOLK_DATA_DIR", blocked.toUtf8());
    ModalDismisser dismisser([](QDialog& dialog) {
        g_webSites.Add("http://127.0.0.1:9/");
        dialog.accept();
    });
    m_frame->Action(ID_EDIT_WEBSITES)->trigger();
    // The site dialog comes first, then the message about the failed save.
    QCOMPARE(dismisser.Seen().size(), std::size_t(2));
    QCOMPARE(dismisser.Seen()[1].text,
             QStringLiteral("Could not save the web sites to %1/websites.dat (cannot create the "
                            "folder %1: Not a directory).")
                 .arg(blocked));
}

TARVOLK_QT_TEST(ViewsTest)

void ViewsTest::matchModeIsChosenSavedAndShown() {
    // The dialog starts on the mode it is given and says which one is chosen.
    CMatchModeDlg dlg(MatchMode::Text);
    QVERIFY(dlg.Choice(MatchMode::Text)->isChecked());
    // click() works on a dialog that is not shown and lets the radio buttons clear each other, as
    // a real choice would.
    dlg.Choice(MatchMode::Rendered)->click();
    QCOMPARE(dlg.SelectedMode(), MatchMode::Rendered);

    // Source mode keeps the title; another mode is saved and named in it.
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Tarvolk - Wex"));
    MatchMode offered = MatchMode::Rendered;
    // Takes the place of the modal dialog. It receives the mode in force and returns the new one,
    // or an empty optional for cancel.
    m_frame->SetMatchModeChooser([&](MatchMode current) {
        offered = current;
        return std::optional<MatchMode>(MatchMode::Text);
    });
    m_frame->MatchModeAction()->trigger();
    // With no preference saved the mode in force is source, although `offered` was first set to
    // something else to prove that the chooser ran.
    QCOMPARE(offered, MatchMode::Source);
    QCOMPARE(m_data->Read(QStringLiteral("preferences.conf")), QByteArray("match.mode = text\r\n"));
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Tarvolk - Wex (text mode)"));
    m_frame->SetMatchModeChooser([](MatchMode) { return std::optional<MatchMode>(); });
    m_frame->MatchModeAction()->trigger(); // cancelled: nothing changes
    QCOMPARE(m_data->Read(QStringLiteral("preferences.conf")), QByteArray("match.mode = text\r\n"));
    // A second frame reads the saved preference when it is built, as the program does at its next
    // start.
    CMainFrame another(*m_doc);
    QCOMPARE(another.windowTitle(), QStringLiteral("Tarvolk - Wex (text mode)"));

    // A run keeps the mode it started with: no choice while it runs.
    StartWith({ClosedPortUrl()}, "1");
    QVERIFY(!m_frame->MatchModeAction()->isEnabled());
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    // The choice comes back only when the run has really ended, not at the stop command, hence the
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->MatchModeAction()->isEnabled(), 5000);
}

void ViewsTest::alertRuleIsChosenSavedAndShown() {
    // The gone switch counts under appears only.
    CAlertRuleDlg dlg(AlertRule::NewLines, true);
    QVERIFY(dlg.Choice(AlertRule::NewLines)->isChecked());
    // The switch was passed in as on but cannot be used under this rule. Its state is kept, which
    // is why GoneAlerts() is true after the change to appears.
    QVERIFY(!dlg.GoneSwitch()->isEnabled());
    dlg.Choice(AlertRule::Appears)->click();
    QVERIFY(dlg.GoneSwitch()->isEnabled());
    QCOMPARE(dlg.SelectedRule(), AlertRule::Appears);
    QVERIFY(dlg.GoneAlerts());

    // Once keeps the title; another rule is saved with the switch, and named in it.
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Tarvolk - Wex"));
    std::optional<CMainFrame::AlertRuleChoice> offered;
    // Rule and switch travel together as a pair, so one choice saves both.
    m_frame->SetAlertRuleChooser([&](CMainFrame::AlertRuleChoice current) {
        offered = current;
        return std::optional(CMainFrame::AlertRuleChoice{AlertRule::Appears, true});
    });
    m_frame->AlertRuleAction()->trigger();
    // With nothing saved the frame offers the rule once with the switch off.
    QVERIFY(offered && offered->first == AlertRule::Once && !offered->second);
    QCOMPARE(m_data->Read(QStringLiteral("preferences.conf")),
             QByteArray("alerts.rule = appears\r\nalerts.gone = on\r\n"));
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Tarvolk - Wex (appears rule)"));
    CMainFrame another(*m_doc);
    QCOMPARE(another.windowTitle(), QStringLiteral("Tarvolk - Wex (appears rule)"));

    // As the match mode, not while a run goes on.
    StartWith({ClosedPortUrl()}, "1");
    QVERIFY(!m_frame->AlertRuleAction()->isEnabled());
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->AlertRuleAction()->isEnabled(), 5000);
}

void ViewsTest::renderedModeRunsInTheWindowProgram() {
    // The path of the renderer is fixed when the test is built. A build without one skips the test
    // instead of failing it.
    if (QByteArray(TARVOLK_TEST_RENDER_HELPER).isEmpty())
        QSKIP("this build has no page renderer");
    // The browser's sandbox does not work for root; the program never switches it off.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Only a browser that runs the script sees the word.
    LocalPageServer server("<p id=\"x\"></p><script>document.getElementById('x').textContent"
                           " = 'need' + 'le in the text';</script>\n");
    const QString page = server.Url(QStringLiteral("/page.html"));
    m_data->Write(QStringLiteral("preferences.conf"), "match.mode = rendered\n");
    // The session must know the helper before the start, because StartWith begins the run at once.
    MonitorRunConfig config;
    config.renderHelper = TARVOLK_TEST_RENDER_HELPER;
    Status().Session().SetRunConfig(config);
    StartWith({page}, "10");
    // Much longer than the other waits, since the helper has to start a browser and run the page's
    // script before there is any text to search.
    QTRY_COMPARE_WITH_TIMEOUT(m_doc->GetMatchCount(), 1, 15000);
    // The script joins two halves of the word, so the page as sent does not contain it in one
    // piece. The record shows the rendered text, with the found word in capitals.
    QCOMPARE(Q(m_doc->GetMatch(0)), QStringLiteral("needle found at ") + page +
                                        QStringLiteral(" in the following html text: NEEDLE in "
                                                       "the text"));
    QCOMPARE(m_doc->GetErrorCount(), 0);
    m_frame->Action(ID_SEARCH_STOP)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!Status().IsRunActive(), 5000);
}

#include "ViewsTest.moc"

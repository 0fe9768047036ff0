// SPDX-License-Identifier: Apache-2.0
// Closing the main window in each phase of a run: while a download stalls, while a large page is
// searched, while an email alert waits for a server that says nothing, and during the countdown.
// The close must end the run and join the worker at once, and leave the settings files exactly
// as they were. The goal is 2 s; the test allows 5 s and prints what it measured. Under the
// asan-webengine preset the same run is checked for memory errors.

#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/ShutdownPages.h"
#include "tests/support/TempDataDir.h"
#include "ui/Commands.h"
#include "ui/MainFrame.h"
#include "ui/ProgressStatusBar.h"
#include "ui/ScrollDisplay.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <map>
#include <memory>

namespace {

using Peer = RawHttpServer::Peer;

enum Phase { Download, Search, EmailWait, Countdown };

} // namespace

Q_DECLARE_METATYPE(Phase)

class CloseDuringRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closesAtOnce_data();
    void closesAtOnce();
};

void CloseDuringRunTest::closesAtOnce_data() {
    QTest::addColumn<Phase>("phase");
    QTest::newRow("download") << Download;
    QTest::newRow("search") << Search;
    QTest::newRow("email wait") << EmailWait;
    QTest::newRow("countdown") << Countdown;
}

void CloseDuringRunTest::closesAtOnce() {
    QFETCH(Phase, phase);
    std::atomic<bool> sent{false};
    const ShutdownPage page = phase == Download ? ShutdownPage::Stalls
                              : phase == Search ? ShutdownPage::LongSearch
                                                : ShutdownPage::Hit;
    RawHttpServer web([&](Peer& p) { ServeShutdownPage(p, page, sent); });
    std::atomic<int> smtpConnections{0};
    RawHttpServer smtp([&](Peer& p) {
        ++smtpConnections;
        p.Hang(); // accepts, never greets
    });

    const TempDataDir dir;
    std::string words = "stock\r\n";
    if (phase == Search) {
        words.clear();
        for (int i = 0; i < 100; ++i)
            words += std::string(30, 'w') + "x" + std::to_string(i) + "\r\n";
    }
    const std::string smtpAddress = smtp.Url("").substr(7); // "127.0.0.1:port"
    const std::map<QString, QByteArray> files = {
        {"websites.dat", QByteArray::fromStdString(web.Url("/page") + "\r\n")},
        {"words.dat", QByteArray::fromStdString(words)},
        {"settings.dat", "30"},
        {"email.dat",
         QByteArray::fromStdString(smtpAddress + "\r\nwatcher@example.org\r\nme@example.org\r\n" +
                                   (phase == EmailWait ? "email on" : "email off") + "\r\n")}};
    for (const auto& [name, bytes] : files) {
        QFile file(QDir(dir.QPath()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    auto doc = std::make_unique<CWexDoc>();
    auto frame = std::make_unique<CMainFrame>(*doc);
    frame->StatusView().OnInitialUpdate(); // the four files, as at start-up
    frame->show();
    frame->Action(ID_SEARCH_START)->trigger();
    const auto status = [&] { return frame->ProgressBar().StatusText(); };
    switch (phase) {
    case Download:
    case Search:
        QTRY_VERIFY_WITH_TIMEOUT(sent.load(), 10000);
        QTest::qWait(300); // the last bytes read, the search under way
        break;
    case EmailWait:
        QTRY_VERIFY_WITH_TIMEOUT(smtpConnections.load() > 0, 10000);
        QTest::qWait(200);
        break;
    case Countdown:
        QTRY_VERIFY_WITH_TIMEOUT(status().contains("Checking next web page in 0030 secs."), 10000);
        QTest::qWait(200);
        break;
    }
    QVERIFY(frame->StatusView().IsRunActive());

    QElapsedTimer timer;
    timer.start();
    QVERIFY(frame->close());
    const qint64 closeMs = timer.elapsed();
    QVERIFY(!frame->StatusView().IsRunActive());
    frame.reset();
    doc.reset();
    const qint64 goneMs = timer.elapsed();
    qInfo("%s: the window closed in %lld ms, everything was gone after %lld ms",
          QTest::currentDataTag(), static_cast<long long>(closeMs), static_cast<long long>(goneMs));
    QVERIFY2(goneMs < 5000, qPrintable(QString::number(goneMs)));

    // Nothing is saved at exit: the files are as they were, and there are no others but the
    // history (and its lock file), which each record of the run went into as it was made, and
    // the outbox (and its), which keeps an alert the closing kept from going out.
    QStringList others = QDir(dir.QPath()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const char* kept : {"history.csv", "history.csv.lock", "outbox.json", "outbox.json.lock"})
        others.removeAll(QLatin1String(kept));
    QCOMPARE(others.size(), qsizetype(files.size()));
    for (const auto& [name, bytes] : files) {
        QFile file(QDir(dir.QPath()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

TARVOLK_QT_TEST(CloseDuringRunTest)

#include "CloseDuringRunTest.moc"

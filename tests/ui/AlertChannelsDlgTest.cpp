// SPDX-License-Identifier: Apache-2.0
// The Alert Channels dialog: Add keeps the URL in channels.txt (owner only) and shows it masked,
// a URL that cannot be a channel is refused with the reason, Delete removes the selected
// channel, and Test sends a test alert to a server of the test's own on 127.0.0.1.

#include "ui/AlertChannelsDlg.h"
#include "core/ChannelList.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/DialogTests.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

class AlertChannelsDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addDeleteAndTest();
};

void AlertChannelsDlgTest::addDeleteAndTest() {
    TempDataDir data;
    RecordingHttpServer server;
    const QString secret = QStringLiteral("ntfys://me:hunter2@push.example.org/prices");
    const QString hook = QStringLiteral("json://127.0.0.1:%1/hook").arg(server.Port());

    AlertChannelsDlg dlg;
    QVERIFY(!dlg.AddButton()->isEnabled());
    for (const QString& url : {secret, hook}) {
        dlg.UrlEdit()->setText(url);
        QTest::mouseClick(dlg.AddButton(), Qt::LeftButton);
    }
    QCOMPARE(dlg.List()->count(), 2);
    QCOMPARE(dlg.List()->item(0)->text(), QStringLiteral("ntfys://me:***@push.example.org/prices"));
    QVERIFY(dlg.UrlEdit()->text().isEmpty());
    QCOMPARE(QString::fromStdString(data.Read(ChannelList::kFileName)),
             secret + QLatin1Char('\n') + hook + QLatin1Char('\n'));
    struct stat info {};
    QCOMPARE(::stat(data.File(ChannelList::kFileName).c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);

    dlg.UrlEdit()->setText(QStringLiteral("ntfy://host.example"));
    QTest::mouseClick(dlg.AddButton(), Qt::LeftButton);
    QVERIFY2(dlg.Status().contains(QStringLiteral("cannot be an alert channel")),
             qPrintable(dlg.Status()));
    QCOMPARE(dlg.List()->count(), 2);
    dlg.UrlEdit()->clear();

    dlg.List()->setCurrentRow(1);
    QTest::mouseClick(dlg.TestButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dlg.Status(), QStringLiteral("The test alert was delivered."), 10000);
    QCOMPARE(static_cast<int>(server.Count()), 1);

    dlg.List()->setCurrentRow(0);
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    QCOMPARE(dlg.List()->count(), 1);
    QCOMPARE(QString::fromStdString(data.Read(ChannelList::kFileName)), hook + QLatin1Char('\n'));
    QVERIFY(!dlg.Status().contains(QStringLiteral("hunter2")));
}

int RunAlertChannelsDlgTest(int argc, char** argv) {
    AlertChannelsDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AlertChannelsDlgTest.moc"

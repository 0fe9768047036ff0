// SPDX-License-Identifier: Apache-2.0
// The window program's alarm: with Options > Alarm Until Acknowledged on, a record's alert
// sounds it again and again, the window and the tray offer Acknowledge, an alarm nobody
// acknowledges in time goes to the channels marked ?escalate=on (a server of the test's own on
// 127.0.0.1) and only to them, and acknowledging stops it. Off, an alert sounds nothing.

#include "ui/Alarm.h"
#include "core/ChannelList.h"
#include "core/WexDoc.h"
#include "session/Alert.h"
#include "session/MonitorSession.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "ui/MainFrame.h"
#include "ui/ScrollDisplay.h"

#include <QAction>
#include <QTest>

class AlarmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void soundsUntilAcknowledgedAndEscalates();
};

void AlarmTest::soundsUntilAcknowledgedAndEscalates() {
    TempDataDir data;
    ResetSettingsStore();
    RecordingHttpServer server;
    ChannelList channels;
    channels.Add(server.Url("json", "/escalate?escalate=on"));
    QVERIFY(channels.Save());
    data.Write("preferences.conf", "alerts.notify = off\n");

    CWexDoc doc;
    CMainFrame frame(doc);
    frame.StatusView().OnInitialUpdate();
    Alarm& alarm = frame.GetAlarm();
    alarm.SetTimes(std::chrono::milliseconds(40), std::chrono::milliseconds(300));
    Alert alert;
    alert.word = "stock";
    alert.site = "https://example.org/prices";
    alert.line = "prices on the STOCK market";

    // Off: nothing sounds.
    frame.RaiseAlarm(alert);
    QVERIFY(!alarm.IsRinging());
    QCOMPARE(alarm.Soundings(), 0);

    std::string problem;
    QVERIFY(frame.StatusView().Session().SetPreferenceFlag("alarm.on", true, &problem));
    frame.RaiseAlarm(alert);
    QVERIFY(alarm.IsRinging());
    QVERIFY(frame.AcknowledgeAction()->isVisible());
    QVERIFY(frame.TrayAcknowledgeAction()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(alarm.Soundings() >= 3, 5000);

    // Nobody acknowledged in time: the marked channel gets it, once.
    QTRY_COMPARE_WITH_TIMEOUT(server.Count(), std::size_t{1}, 5000);
    const RecordingHttpServer::Received got = server.Taken().front();
    QCOMPARE(got.path, std::string("/escalate"));
    QVERIFY(got.body.find("stock found at https://example.org/prices") != std::string::npos);

    frame.TrayAcknowledgeAction()->trigger();
    QVERIFY(!alarm.IsRinging());
    QVERIFY(!frame.AcknowledgeAction()->isVisible());
    const int soundings = alarm.Soundings();
    QTest::qWait(200);
    QCOMPARE(alarm.Soundings(), soundings);
    QCOMPARE(server.Count(), std::size_t{1});

    // Acknowledged in the window too, and a new alert rings again.
    frame.RaiseAlarm(alert);
    QVERIFY(alarm.IsRinging());
    frame.AcknowledgeAction()->trigger();
    QVERIFY(!alarm.IsRinging());
    ResetSettingsStore();
}

TARVOLK_QT_TEST(AlarmTest)

#include "AlarmTest.moc"

// SPDX-License-Identifier: Apache-2.0
// The window program mails each new record through a server that demands STARTTLS and a login,
// as Email Setup saved them: Start on the toolbar, the run, the alerts, and the entry a refused
// login leaves in the errors pane.

#include "core/WexDoc.h"
#include "mail/FixedPasswordSource.h"
#include "mail/SmtpAlertSender.h"
#include "mail/Socket.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/SecureSmtpServer.h"
#include "tests/support/SettingsReset.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/ui/LocalPageServer.h"
#include "ui/Commands.h"
#include "ui/ErrorsScrollDisplay.h"
#include "ui/MainFrame.h"
#include "ui/ScrollDisplay.h"

#include <QAction>
#include <QTest>

#include <memory>

// Runs the whole path from toolbar to mail server inside one process. The data slot supplies a
// password and the expected outcome, and the test slot runs once per row. It writes the settings
// files first, then builds the document and frame that read them, triggers Start, and waits for
// two records and two mail sessions. What the server received and what the document logged are
// then compared with the row.
class WindowMailTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deliversEachRecordAfterStartTlsAndLogin_data();
    void deliversEachRecordAfterStartTlsAndLogin();
};

void WindowMailTest::deliversEachRecordAfterStartTlsAndLogin_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("right password") << QStringLiteral("s3cret pass") << true;
    QTest::newRow("wrong password") << QStringLiteral("wrong") << false;
}

void WindowMailTest::deliversEachRecordAfterStartTlsAndLogin() {
    QFETCH(QString, password);
    QFETCH(bool, delivered);
    const TestCertificates& certs = TestCertificates::Get();
    QVERIFY(certs.ok);
    QSocket::SetExtraCaCertificates({certs.ca});
    SecureSmtpOptions options;
    options.certificate = certs.server;
    options.key = certs.serverKey;
    SecureSmtpServer smtp(options);
    LocalPageServer page("<html><body><p>alpha</p><p>beta</p></body></html>");
    QVERIFY(page.IsListening());

    TempDataDir data;
    ResetSettingsStore();
    data.Write(QStringLiteral("websites.dat"),
               (page.Url(QStringLiteral("/page.html")) + QStringLiteral("\r\n")).toUtf8());
    data.Write(QStringLiteral("words.dat"), "alpha\r\nbeta\r\n");
    data.Write(QStringLiteral("email.dat"),
               QByteArray::fromStdString(smtp.Address()) +
                   "\r\nalerts@example.org\r\nme@example.net\r\nemail on\r\n");
    data.Write(QStringLiteral("preferences.conf"),
               "smtp.security = starttls\nsmtp.user = watcher\n");

    CWexDoc doc;
    CMainFrame frame(doc);
    frame.StatusView().OnInitialUpdate(); // the start-up loads: email.dat switches alerts on
    frame.StatusView().Session().AlertSender().SetPasswordSource(
        std::make_unique<FixedPasswordSource>(password.toStdString()));
    frame.show();
    frame.Action(ID_SEARCH_START)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(doc.GetMatchCount(), 2, 10000);
    // A refused login is not tried again for the second record: it waits in the outbox.
    const std::size_t logins = delivered ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(smtp.Sessions().size(), logins, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!frame.StatusView().Session().IsMailing(), 10000);
    QCOMPARE(smtp.Sessions().size(), logins);
    for (std::size_t i = 0; i < smtp.Sessions().size(); ++i) {
        QCOMPARE(smtp.Words(i).at(1), std::string("STARTTLS"));
        QCOMPARE(smtp.Sessions()[i].dataDone, delivered);
    }
    if (delivered) {
        QVERIFY(smtp.Sessions()[0].data.find("Subject: alpha found - Email Alert") !=
                std::string::npos);
        QVERIFY(smtp.Sessions()[1].data.find("Subject: beta found - Email Alert") !=
                std::string::npos);
        QCOMPARE(doc.GetErrorCount(), 0);
    } else {
        QCOMPARE(doc.GetErrorCount(), 1);
        QVERIFY2(doc.GetError(0).rfind(SmtpAlertSender::kLoginRefused, 0) == 0,
                 doc.GetError(0).c_str());
    }
    frame.Action(ID_SEARCH_STOP)->trigger();
    QSocket::SetExtraCaCertificates({});
}

TARVOLK_QT_TEST(WindowMailTest)
#include "WindowMailTest.moc"

// SPDX-License-Identifier: Apache-2.0
// The email setup dialog: filling from the settings, the switch rule on opening, the four
// entries written on OK, the 50-character fields and Cancel.

#include "EmailAlertDlg.h"
#include "DialogTests.h"
#include "SettingsStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct Fields {
    QLineEdit* server;
    QLineEdit* from;
    QLineEdit* to;
    QCheckBox* enable;
};

Fields FieldsOf(const CEmailAlertDlg& dlg) {
    return {dlg.findChild<QLineEdit*>("smtpServer"), dlg.findChild<QLineEdit*>("emailFrom"),
            dlg.findChild<QLineEdit*>("emailTo"), dlg.findChild<QCheckBox*>("enableEmail")};
}

void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class EmailAlertDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void openAndOk_data();
    void openAndOk();
    void typedTextsAndLimit();
    void cancelChangesNothing();
};

void EmailAlertDlgTest::layout() {
    g_emailSettings.RemoveAll();
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Setup Email Alerts"));
    const Fields f = FieldsOf(dlg);
    QVERIFY(f.server && f.from && f.to && f.enable);
    QCOMPARE(f.enable->text(), QStringLiteral("Enable Email Alerts"));
    // Server, FROM, TO from top to bottom, each under its own label.
    QVERIFY(f.server->y() < f.from->y() && f.from->y() < f.to->y());
    QStringList labels;
    for (const QLineEdit* edit : {f.server, f.from, f.to}) {
        const auto all = dlg.findChildren<QLabel*>();
        for (const QLabel* label : all) {
            if (label->buddy() == edit) {
                QVERIFY(label->y() < edit->y());
                labels << label->text();
            }
        }
    }
    QCOMPARE(labels.size(), 3);
    QVERIFY(labels[0].startsWith("Enter Your SMTP Server (ie: "));
    QVERIFY(labels[0].contains(") or (ie: "));
    QVERIFY(labels[1].startsWith("Enter Email FROM Address (ie: "));
    QVERIFY(labels[2].startsWith("Enter Email TO Address (ie: "));
    QVERIFY(f.server->toolTip().contains("host:port"));
}

void EmailAlertDlgTest::openAndOk_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("enabledBefore");
    QTest::addColumn<QStringList>("fields"); // server, FROM, TO as shown
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("enabledAtOpen");
    QTest::addColumn<QStringList>("afterOk");

    const QStringList three{"smtp.example.com", "alerts@example.com", "me@example.net"};
    QTest::newRow("no file") << QStringList{} << 0 << QStringList{"", "", ""} << false << 0
                             << QStringList{"", "", "", "email off"};
    QTest::newRow("switch line in capitals") << three + QStringList{"EMAIL ON"} << 0 << three
                                             << true << 1 << three + QStringList{"email on"};
    QTest::newRow("switch line off") << three + QStringList{"email off"} << 1 << three << false << 0
                                     << three + QStringList{"email off"};
    QTest::newRow("switch line 'on' alone is off")
        << three + QStringList{"on"} << 1 << three << false << 0
        << three + QStringList{"email off"};
    QTest::newRow("three entries keep the switch until OK")
        << three << 1 << three << false << 1 << three + QStringList{"email off"};
    QTest::newRow("one entry") << QStringList{"smtp.example.com:587"} << 0
                               << QStringList{"smtp.example.com:587", "", ""} << false << 0
                               << QStringList{"smtp.example.com:587", "", "", "email off"};
    QTest::newRow("extra entries are dropped on OK")
        << three + QStringList{"email on", "left over"} << 0 << three << true << 1
        << three + QStringList{"email on"};
}

void EmailAlertDlgTest::openAndOk() {
    QFETCH(QStringList, file);
    QFETCH(int, enabledBefore);
    QFETCH(QStringList, fields);
    QFETCH(bool, ticked);
    QFETCH(int, enabledAtOpen);
    QFETCH(QStringList, afterOk);

    g_emailSettings = FromQt(file);
    g_emailEnabled = enabledBefore;
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    QCOMPARE((QStringList{f.server->text(), f.from->text(), f.to->text()}), fields);
    QCOMPARE(f.enable->isChecked(), ticked);
    QCOMPARE(g_emailEnabled.load(), enabledAtOpen);
    QCOMPARE(ToQt(g_emailSettings), file);

    QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(ToQt(g_emailSettings), afterOk);
    QCOMPARE(g_emailEnabled.load(), ticked ? 1 : 0);
}

void EmailAlertDlgTest::typedTextsAndLimit() {
    g_emailSettings.RemoveAll();
    g_emailEnabled = 0;
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    const QString fifty(50, QLatin1Char('x'));
    for (QLineEdit* edit : {f.server, f.from, f.to}) {
        QTest::keyClicks(edit, fifty + "y");
        QCOMPARE(edit->text(), fifty);
    }
    // Texts are kept as typed: spaces and an address without "@" alike.
    Retype(f.from, " not an address ");
    Retype(f.to, "");
    QTest::mouseClick(f.enable, Qt::LeftButton);
    QVERIFY(f.enable->isChecked());
    QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    QCOMPARE(ToQt(g_emailSettings), (QStringList{fifty, " not an address ", "", "email on"}));
    QCOMPARE(g_emailEnabled.load(), 1);
}

void EmailAlertDlgTest::cancelChangesNothing() {
    const QStringList file{"smtp.example.com", "alerts@example.com", "me@example.net", "Email On"};
    g_emailSettings = FromQt(file);
    g_emailEnabled = 0;
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    Retype(f.server, "mail.example.net");
    Retype(f.from, "other@example.net");
    Retype(f.to, "else@example.net");
    QTest::mouseClick(f.enable, Qt::LeftButton);
    QVERIFY(!f.enable->isChecked());
    QTest::mouseClick(dlg.findChild<QPushButton*>("cancel"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(ToQt(g_emailSettings), file);
    // As the file's switch line says.
    QCOMPARE(g_emailEnabled.load(), 1);
}

int RunEmailAlertDlgTest(int argc, char** argv) {
    EmailAlertDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EmailAlertDlgTest.moc"

// SPDX-License-Identifier: Apache-2.0
// The email setup dialog: filling from the settings, the switch rule on opening, the four
// entries written on OK, the 50-character fields and Cancel; addresses refused on OK, pasted
// line breaks, the tab order, the security settings and the test button.

#include "ui/EmailAlertDlg.h"
#include "core/Preferences.h"
#include "core/SettingsStore.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/TestLoop.h"
#include "tests/ui/DialogTests.h"
#include "tests/ui/ModalDismisser.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Operates the email dialog through its child widgets, found by object name, and compares the
// outcome with the globals g_emailSettings and g_emailEnabled. These globals keep their values
// from one test to the next, so a test sets those it depends on before it creates the dialog.
// Files go to a temporary data folder that is renewed for each test. The last test also lets the
// dialog talk to a scripted SMTP server, while the event loop runs until the exchange is over.
struct Fields {
    QLineEdit* server;
    QLineEdit* from;
    QLineEdit* to;
    QCheckBox* enable;
};

// findChild gives null for a name that is not there. layout() checks the four pointers; the other
// tests use them straight away, so renaming a widget in the dialog means changing the names here.
Fields FieldsOf(const CEmailAlertDlg& dlg) {
    return {dlg.findChild<QLineEdit*>("smtpServer"), dlg.findChild<QLineEdit*>("emailFrom"),
            dlg.findChild<QLineEdit*>("emailTo"), dlg.findChild<QCheckBox*>("enableEmail")};
}

// Sends key events rather than calling setText, so the new text passes through the same input
// handling and length limit as a user's typing.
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
    void refusesAddressesThatCannotBeSent();
    void pastedLineBreaksAreRemoved();
    void tabOrderAndFirstFocus();
    void securitySettingsAreKept();
    void testButtonShowsTheExchange();
    void unkeptPasswordLeavesNoHalfLogin();
    void init() { m_data = std::make_unique<TempDataDir>(); }
    void cleanup() { m_data.reset(); }

private:
    std::unique_ptr<TempDataDir> m_data;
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
    // Labels are matched by their buddy, since findChildren promises nothing about the order on
    // screen. The outer loop puts the texts in the order server, FROM, TO.
    for (const QLineEdit* edit : {f.server, f.from, f.to}) {
        const auto all = dlg.findChildren<QLabel*>();
        for (const QLabel* label : all) {
            if (label->buddy() == edit) {
                QVERIFY(label->y() < edit->y());
                labels << label->text();
            }
        }
    }
    // Also guards the indexing below: a field without a label of its own would leave fewer than
    // three texts.
    QCOMPARE(labels.size(), 3);
    QVERIFY(labels[0].startsWith("Enter Your SMTP Server (ie: "));
    QVERIFY(labels[0].contains(") or (ie: "));
    QVERIFY(labels[1].startsWith("Enter Email FROM Address (ie: "));
    QVERIFY(labels[2].startsWith("Enter Email TO Address (ie: "));
    QVERIFY(f.server->toolTip().contains("host:port"));
}

// The tick in the box and the global switch are separate columns because they can differ while the
// dialog is open. afterOk is the whole list expected in g_emailSettings.
void EmailAlertDlgTest::openAndOk_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("enabledBefore");
    QTest::addColumn<QStringList>("fields"); // server, FROM, TO as shown
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("enabledAtOpen");
    QTest::addColumn<QStringList>("afterOk");

    const QStringList three{"smtp.example.com", "alerts@example.com", "me@example.net"};
    // OK writes four entries even when nothing was filled in. Empty texts keep their places, so
    // the switch line stays fourth.
    QTest::newRow("no file") << QStringList{} << 0 << QStringList{"", "", ""} << false << 0
                             << QStringList{"", "", "", "email off"};
    // The switch line is read with case ignored and written back in small letters.
    QTest::newRow("switch line in capitals") << three + QStringList{"EMAIL ON"} << 0 << three
                                             << true << 1 << three + QStringList{"email on"};
    // The switch starts at 1 here, so the 0 expected at opening shows that the dialog applies the
    // file's line before OK is clicked.
    QTest::newRow("switch line off") << three + QStringList{"email off"} << 1 << three << false << 0
                                     << three + QStringList{"email off"};
    QTest::newRow("switch line 'on' alone is off")
        << three + QStringList{"on"} << 1 << three << false << 0
        << three + QStringList{"email off"};
    // Without a fourth entry there is nothing to apply at opening: the box is clear, yet the
    // switch stays 1. OK then stores the clear box, which makes it 0.
    QTest::newRow("three entries keep the switch until OK")
        << three << 1 << three << false << 1 << three + QStringList{"email off"};
    QTest::newRow("one entry") << QStringList{"smtp.example.com:587"} << 0
                               << QStringList{"smtp.example.com:587", "", ""} << false << 0
                               << QStringList{"smtp.example.com:587", "", "", "email off"};
    // Five entries go in and four come out, because OK replaces the whole list rather than editing
    // it in place.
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

    // Both globals must be set before the dialog is made, as it fills its fields from them.
    g_emailSettings = FromQt(file);
    g_emailEnabled = enabledBefore;
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    QCOMPARE((QStringList{f.server->text(), f.from->text(), f.to->text()}), fields);
    QCOMPARE(f.enable->isChecked(), ticked);
    QCOMPARE(g_emailEnabled.load(), enabledAtOpen);
    // Opening may change the switch but must leave the list alone.
    QCOMPARE(ToQt(g_emailSettings), file);

    QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(ToQt(g_emailSettings), afterOk);
    // After OK the box alone decides. In the row with three entries the switch goes from 1 to 0
    // here.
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
        // Types 51 characters; the last one, "y", must be dropped, which leaves the 50 of fifty.
        QTest::keyClicks(edit, fifty + "y");
        QCOMPARE(edit->text(), fifty);
    }
    // Texts are kept as typed: an address without "@" too.
    Retype(f.from, "not-an-address");
    // The box starts clear because the settings are empty, so one click ticks it.
    QTest::mouseClick(f.enable, Qt::LeftButton);
    QVERIFY(f.enable->isChecked());
    QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    // Accepted although alerts are on: a missing "@" is no reason for the dialog to refuse an
    // address.
    QCOMPARE(ToQt(g_emailSettings), (QStringList{fifty, "not-an-address", fifty, "email on"}));
    QCOMPARE(g_emailEnabled.load(), 1);
}

void EmailAlertDlgTest::cancelChangesNothing() {
    const QStringList file{"smtp.example.com", "alerts@example.com", "me@example.net", "Email On"};
    g_emailSettings = FromQt(file);
    // Starts against the file, which says on. The 1 expected at the end therefore comes from
    // opening the dialog, and Cancel does not take it back.
    g_emailEnabled = 0;
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    Retype(f.server, "mail.example.net");
    Retype(f.from, "other@example.net");
    Retype(f.to, "else@example.net");
    // The mixed-case "Email On" ticked the box at opening, so this click clears it. Cancel must
    // discard that change together with the three texts.
    QTest::mouseClick(f.enable, Qt::LeftButton);
    QVERIFY(!f.enable->isChecked());
    QTest::mouseClick(dlg.findChild<QPushButton*>("cancel"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(ToQt(g_emailSettings), file);
    // As the file's switch line says.
    QCOMPARE(g_emailEnabled.load(), 1);
}

// An address that would change what an SMTP command says is refused on OK with a message that
// names it; an empty one only while alerts are on.
void EmailAlertDlgTest::refusesAddressesThatCannotBeSent() {
    // One attempt to click OK. said is the beginning of the expected message, so the cases need
    // not repeat its full wording.
    struct Case {
        QString from;
        QString to;
        bool enable;
        QString said; // empty: accepted
    };
    // The first two cases are refused with alerts off, so a text that cannot be sent is not stored
    // for later either. In the third, the ">" would end the address early and turn " SIZE=1" into
    // a parameter of the MAIL command. Two empty addresses are refused with alerts on and accepted
    // with them off.
    const QList<Case> cases{
        {"Alerts <alerts@example.com>", "me@example.net", false, "The FROM address holds a"},
        {"alerts@example.com", "me@example.net x", false, "The TO address holds a space"},
        {"a@b.org> SIZE=1", "me@example.net", true, "The FROM address holds a"},
        {"", "", true, "The FROM address is empty"},
        {"", "", false, ""},
        {"alerts@example.com", "me@example.net", true, ""},
    };
    for (const Case& c : cases) {
        g_emailSettings.RemoveAll();
        CEmailAlertDlg dlg(nullptr);
        dlg.show();
        const Fields f = FieldsOf(dlg);
        f.from->setText(c.from);
        f.to->setText(c.to);
        f.enable->setChecked(c.enable);
        // Made anew for each case, so that Seen() holds only the messages of this attempt.
        ModalDismisser dismisser;
        // The click is left to the event loop that WaitUntil runs, so a message box opened by it
        // does not hold up the test function itself.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.findChild<QPushButton*>("ok")->click(); });
        // Ends on either outcome, acceptance or a message. A new dialog's result is not Accepted,
        // so that value can only come from this OK.
        QVERIFY(WaitUntil(
            [&] { return dlg.result() == QDialog::Accepted || !dismisser.Seen().empty(); }));
        if (c.said.isEmpty()) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // The accepted cases store all four entries, including the one where both addresses
            // are empty.
            QCOMPARE(g_emailSettings.GetCount(), 4);
        } else {
            QCOMPARE(dismisser.Seen().size(), size_t(1));
            QVERIFY2(dismisser.Seen()[0].text.startsWith(c.said),
                     qPrintable(dismisser.Seen()[0].text));
            // After a refusal the dialog stays open for the text to be mended, and nothing has
            // been saved.
            QVERIFY(dlg.isVisible());
            QVERIFY(g_emailSettings.IsEmpty());
        }
    }
}

void EmailAlertDlgTest::pastedLineBreaksAreRemoved() {
    g_emailSettings.RemoveAll();
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    // Covers two ways in: a paste that ends with a line break, and an insert with one in the
    // middle as well. The second shows that the parts are joined, "alerts@" and "example.com"
    // giving one address, not cut at the first break.
    QApplication::clipboard()->setText("smtp.example.com\r\n");
    f.server->paste();
    f.from->insert("alerts@\nexample.com\n");
    QTest::keyClicks(f.to, "me@example.net");
    QCOMPARE(f.server->text(), QStringLiteral("smtp.example.com"));
    QCOMPARE(f.from->text(), QStringLiteral("alerts@example.com"));
    QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    // The switch line is "email off" because the box was never ticked.
    QCOMPARE(ToQt(g_emailSettings), (QStringList{"smtp.example.com", "alerts@example.com",
                                                 "me@example.net", "email off"}));
}

// As the historic dialog: OK has the focus, then Cancel, TO, FROM, server and the switch; the
// new controls follow.
void EmailAlertDlgTest::tabOrderAndFirstFocus() {
    g_emailSettings.RemoveAll();
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    // focusWidget() reports a widget only while the program has an active window, so the test
    // activates the dialog and waits for that first.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.findChild<QPushButton*>("ok"));
    QStringList order;
    QWidget* widget = dlg.findChild<QPushButton*>("ok");
    // Ten steps for the ten names expected below. A new control within this range needs both the
    // count and the list changed.
    for (int i = 0; i < 10; ++i) {
        order << widget->objectName();
        do {
            // The focus chain also holds widgets that Tab passes over, such as labels, so the walk
            // goes on to the next one that accepts Tab.
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(order,
             (QStringList{"ok", "cancel", "emailTo", "emailFrom", "smtpServer", "enableEmail",
                          "smtpSecurity", "smtpUser", "smtpPassword", "sendTestEmail"}));
}

void EmailAlertDlgTest::securitySettingsAreKept() {
    // Complete, valid addresses, since alerts are on and OK would otherwise refuse to close the
    // dialog.
    g_emailSettings =
        FromQt({"smtp.example.com", "alerts@example.com", "me@example.net", "email on"});
    {
        // This dialog lives in a block of its own and is gone before the settings are read back,
        // so nothing below can come from its widgets.
        CEmailAlertDlg dlg(nullptr);
        dlg.show();
        auto* security = dlg.findChild<QComboBox*>("smtpSecurity");
        QCOMPARE(security->currentIndex(), 0); // a missing file: the historic plain exchange
        QVERIFY(security->toolTip().contains("587"));
        QVERIFY(security->toolTip().contains("465"));
        security->setCurrentIndex(1);
        dlg.findChild<QLineEdit*>("smtpUser")->setText("watcher");
        QCOMPARE(dlg.findChild<QLineEdit*>("smtpPassword")->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    }
    // A fresh object that loads from the data folder, which shows that OK wrote the values out.
    // Index 1 of the box is stored as the word "starttls", not as a number.
    Preferences preferences;
    preferences.Load();
    QCOMPARE(preferences.GetOr(PreferenceKeys::kSmtpSecurity, ""), std::string("starttls"));
    QCOMPARE(preferences.GetOr(PreferenceKeys::kSmtpUser, ""), std::string("watcher"));
    // Not shown on purpose or otherwise needed: the constructor alone already fills the fields
    // from the saved preferences.
    CEmailAlertDlg again(nullptr);
    QCOMPARE(again.findChild<QComboBox*>("smtpSecurity")->currentIndex(), 1);
    QCOMPARE(again.findChild<QLineEdit*>("smtpUser")->text(), QStringLiteral("watcher"));
    // The password is in no file of ours.
    for (const auto& entry : std::filesystem::directory_iterator(m_data->Path())) {
        std::ifstream file(entry.path());
        const std::string content((std::istreambuf_iterator<char>(file)), {});
        QVERIFY(content.find("watcher") == std::string::npos ||
                entry.path().filename() == "preferences.conf");
    }
}

// The test button sends through the fields as typed, shows the exchange as it happens and
// saves nothing.
void EmailAlertDlgTest::testButtonShowsTheExchange() {
    ScriptedSmtpServer server;
    g_emailSettings.RemoveAll();
    CEmailAlertDlg dlg(nullptr);
    dlg.show();
    const Fields f = FieldsOf(dlg);
    f.server->setText(QString::fromStdString(server.Address()));
    f.from->setText("alerts@example.org");
    f.to->setText("me@example.net");
    auto* button = dlg.findChild<QPushButton*>("sendTestEmail");
    auto* transcript = dlg.findChild<QPlainTextEdit*>("testTranscript");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled()); // under way, and the dialog goes on meanwhile
    QVERIFY(WaitUntil([&] { return button->isEnabled(); }));
    const QStringList lines = transcript->toPlainText().split('\n');
    QVERIFY2(lines.contains("> HELO example.org"), qPrintable(transcript->toPlainText()));
    QVERIFY(lines.contains("< 220 test.invalid ready"));
    QVERIFY(lines.contains("> MAIL FROM: <alerts@example.org>"));
    QCOMPARE(lines.last(), QStringLiteral("* Sent"));
    QCOMPARE(server.Sessions().size(), size_t(1));
    QVERIFY(server.Sessions()[0].dataDone);
    QVERIFY(g_emailSettings.IsEmpty());

    // A refusal says what failed and what to check.
    server.Script().replies["MAIL"] = {"530 5.7.0 Must issue a STARTTLS command first\r\n"};
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return button->isEnabled(); }));
    const QString text = transcript->toPlainText();
    QVERIFY2(text.contains("(reply to MAIL FROM: 530 5.7.0 Must issue a STARTTLS command first)"),
             qPrintable(text));
    QVERIFY(text.contains("choose STARTTLS or TLS"));
    QVERIFY(text.contains("port 587"));
}

// Where no secret store answers, the password is not kept: the dialog says so plainly (no bus
// error) and what to do instead, and the login name is not left behind without its password.
void EmailAlertDlgTest::unkeptPasswordLeavesNoHalfLogin() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvolk-test-bus");
    g_emailSettings =
        FromQt({"smtp.example.com", "alerts@example.com", "me@example.net", "email on"});
    QWidget window;
    window.show();
    ModalDismisser dismisser;
    {
        CEmailAlertDlg dlg(&window);
        dlg.show();
        dlg.findChild<QComboBox*>("smtpSecurity")->setCurrentIndex(1);
        dlg.findChild<QLineEdit*>("smtpUser")->setText("watcher");
        dlg.findChild<QLineEdit*>("smtpPassword")->setText("s3cret pass");
        QTest::mouseClick(dlg.findChild<QPushButton*>("ok"), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dismisser.Seen().empty(), 20000);
    const QString text = dismisser.Seen().back().text;
    QVERIFY2(text.contains("No secret store answered"), qPrintable(text));
    QVERIFY2(text.contains("TARVOLK_SMTP_PASSWORD_FILE"), qPrintable(text));
    QVERIFY2(!text.contains("dbus", Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(!text.contains("s3cret"));
    Preferences preferences;
    preferences.Load();
    QCOMPARE(preferences.GetOr(PreferenceKeys::kSmtpUser, ""), std::string());
    QCOMPARE(preferences.GetOr(PreferenceKeys::kSmtpSecurity, ""), std::string("starttls"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Returns the result of qExec, which is 0 when all tests passed; the caller combines it with the
// results of the other dialog classes.
int RunEmailAlertDlgTest(int argc, char** argv) {
    EmailAlertDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EmailAlertDlgTest.moc"

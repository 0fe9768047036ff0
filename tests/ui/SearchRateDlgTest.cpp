// SPDX-License-Identifier: Apache-2.0
// The search rate dialog, driven through its spin box: one table of scenarios, each a starting
// rate, a sequence of keystrokes with the text and rate expected after each, and how it ends.

#include "SearchRateDlg.h"
#include "DialogTests.h"
#include "SettingsStore.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

struct RateStep {
    enum Action {
        Clear, // select all, Backspace
        Type,  // type the text behind what is there
        Up,    // the up arrow key
        Down,  // the down arrow key
    };
    Action action;
    QString text;
    QString shown; // the spin box's text afterwards
    int rate;      // g_searchRate afterwards
};

} // namespace

Q_DECLARE_METATYPE(QList<RateStep>)

class SearchRateDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void layout();
    void steps_data();
    void steps();
};

void SearchRateDlgTest::initTestCase() {
    // A locale with a group separator, so 1500 reads 1,500.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void SearchRateDlgTest::layout() {
    g_searchRate = 60;
    CSearchRateDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Edit Search Rate"));
    QStringList labels;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        labels << label->text();
    labels.sort();
    QCOMPARE(labels, (QStringList{"Download one site every", "seconds"}));
    auto* spin = dlg.findChild<QSpinBox*>("rate");
    QCOMPARE(spin->minimum(), 10);
    QCOMPARE(spin->maximum(), 9999);
    QVERIFY(!spin->wrapping());
}

void SearchRateDlgTest::steps_data() {
    using S = RateStep;
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("shownAtOpen");
    QTest::addColumn<QList<RateStep>>("steps");
    QTest::addColumn<bool>("ok"); // end with OK, else Cancel
    QTest::addColumn<int>("rateAtEnd");

    // Opening shows the loaded rate within the range but does not store it.
    QTest::newRow("no settings file: shows 10, OK keeps 0")
        << 0 << "10" << QList<RateStep>{} << true << 0;
    QTest::newRow("above the range shows 9999")
        << 12000 << "9,999" << QList<RateStep>{} << true << 12000;
    QTest::newRow("only the low 16 bits count")
        << 70000 << "4,464" << QList<RateStep>{} << true << 70000;
    QTest::newRow("type 4 then 5") << 60 << "60"
                                   << QList<RateStep>{{S::Clear, {}, "", 60},
                                                      {S::Type, "4", "4", 60},
                                                      {S::Type, "5", "45", 45}}
                                   << true << 45;
    QTest::newRow("arrows stop at the bounds") << 9999 << "9,999"
                                               << QList<RateStep>{{S::Up, {}, "9,999", 9999},
                                                                  {S::Clear, {}, "", 9999},
                                                                  {S::Type, "11", "11", 11},
                                                                  {S::Down, {}, "10", 10},
                                                                  {S::Down, {}, "10", 10}}
                                               << true << 10;
    QTest::newRow("a fifth digit is refused")
        << 60 << "60" << QList<RateStep>{{S::Clear, {}, "", 60}, {S::Type, "12345", "1234", 1234}}
        << true << 1234;
    QTest::newRow("1500 shows a group separator, stored plain")
        << 1500 << "1,500"
        << QList<RateStep>{{S::Clear, {}, "", 1500},
                           {S::Type, "1499", "1499", 1499},
                           {S::Up, {}, "1,500", 1500}}
        << true << 1500;
    QTest::newRow("empty then OK keeps the last valid")
        << 60 << "60"
        << QList<RateStep>{{S::Clear, {}, "", 60},
                           {S::Type, "30", "30", 30},
                           {S::Clear, {}, "", 30}}
        << true << 30;
    QTest::newRow("below the range then OK keeps the last valid")
        << 60 << "60" << QList<RateStep>{{S::Clear, {}, "", 60}, {S::Type, "9", "9", 60}} << true
        << 60;
    QTest::newRow("Cancel leaves the change in memory for the command to drop")
        << 60 << "60" << QList<RateStep>{{S::Clear, {}, "", 60}, {S::Type, "45", "45", 45}} << false
        << 45;
}

void SearchRateDlgTest::steps() {
    QFETCH(int, loaded);
    QFETCH(QString, shownAtOpen);
    QFETCH(QList<RateStep>, steps);
    QFETCH(bool, ok);
    QFETCH(int, rateAtEnd);

    g_searchRate = loaded;
    CSearchRateDlg dlg;
    dlg.show();
    auto* spin = dlg.findChild<QSpinBox*>("rate");
    QVERIFY(spin);
    spin->setFocus();
    QCOMPARE(spin->text(), shownAtOpen);
    QCOMPARE(g_searchRate.load(), loaded);

    for (int i = 0; i < steps.size(); ++i) {
        const RateStep& step = steps[i];
        switch (step.action) {
        case RateStep::Clear:
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Backspace);
            break;
        case RateStep::Type:
            QTest::keyClicks(spin, step.text);
            break;
        case RateStep::Up:
            QTest::keyClick(spin, Qt::Key_Up);
            break;
        case RateStep::Down:
            QTest::keyClick(spin, Qt::Key_Down);
            break;
        }
        const QByteArray where = "step " + QByteArray::number(i);
        QVERIFY2(spin->text() == step.shown, where + ": shows " + spin->text().toUtf8());
        QVERIFY2(g_searchRate == step.rate,
                 where + ": rate is " + QByteArray::number(g_searchRate.load()));
    }

    QTest::mouseClick(dlg.findChild<QPushButton*>(ok ? "ok" : "cancel"), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(g_searchRate.load(), rateAtEnd);
}

int RunSearchRateDlgTest(int argc, char** argv) {
    SearchRateDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SearchRateDlgTest.moc"

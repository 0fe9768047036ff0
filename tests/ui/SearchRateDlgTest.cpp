// SPDX-License-Identifier: Apache-2.0
// The search rate dialog, driven through its spin box: one table of scenarios, each a starting
// rate, a sequence of keystrokes with the text and rate expected after each, and how it ends.

#include "ui/SearchRateDlg.h"
#include "core/SettingsStore.h"
#include "tests/ui/DialogTests.h"

#include <QApplication>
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

enum class End { ClickOk, EnterOk, Cancel };

} // namespace

Q_DECLARE_METATYPE(QList<RateStep>)
Q_DECLARE_METATYPE(End)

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
    for (const QLabel* label : dlg.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            labels << label->text();
    }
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
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("rateAtEnd");
    const End ok = End::ClickOk;

    // Opening shows the loaded rate within the range but does not store it; OK stores what
    // is shown.
    QTest::newRow("no settings file: shows 10, OK saves 10")
        << 0 << "10" << QList<RateStep>{} << ok << 10;
    QTest::newRow("above the range shows 9999, OK saves it")
        << 12000 << "9,999" << QList<RateStep>{} << ok << 9999;
    QTest::newRow("only the low 16 bits count")
        << 70000 << "4,464" << QList<RateStep>{} << ok << 4464;
    QTest::newRow("no settings file, typing 5: OK saves the 10 shown")
        << 0 << "10" << QList<RateStep>{{S::Clear, {}, "", 0}, {S::Type, "5", "5", 0}} << ok << 10;
    // Typing the number already shown changes nothing in the box, so only OK can take it.
    for (const End end : {End::ClickOk, End::EnterOk})
        QTest::addRow("loaded 5, typed 10, %s", end == End::ClickOk ? "click OK" : "Enter")
            << 5 << "10" << QList<RateStep>{{S::Clear, {}, "", 5}, {S::Type, "10", "10", 5}} << end
            << 10;
    QTest::newRow("type 4 then 5") << 60 << "60"
                                   << QList<RateStep>{{S::Clear, {}, "", 60},
                                                      {S::Type, "4", "4", 60},
                                                      {S::Type, "5", "45", 45}}
                                   << ok << 45;
    QTest::newRow("arrows stop at the bounds") << 9999 << "9,999"
                                               << QList<RateStep>{{S::Up, {}, "9,999", 9999},
                                                                  {S::Clear, {}, "", 9999},
                                                                  {S::Type, "11", "11", 11},
                                                                  {S::Down, {}, "10", 10},
                                                                  {S::Down, {}, "10", 10}}
                                               << ok << 10;
    QTest::newRow("a fifth digit is refused")
        << 60 << "60" << QList<RateStep>{{S::Clear, {}, "", 60}, {S::Type, "12345", "1234", 1234}}
        << ok << 1234;
    QTest::newRow("1500 shows a group separator, stored plain")
        << 1500 << "1,500"
        << QList<RateStep>{{S::Clear, {}, "", 1500},
                           {S::Type, "1499", "1499", 1499},
                           {S::Up, {}, "1,500", 1500}}
        << ok << 1500;
    QTest::newRow("empty then OK keeps the last valid")
        << 60 << "60"
        << QList<RateStep>{{S::Clear, {}, "", 60},
                           {S::Type, "30", "30", 30},
                           {S::Clear, {}, "", 30}}
        << ok << 30;
    QTest::newRow("below the range then OK keeps the last valid")
        << 60 << "60" << QList<RateStep>{{S::Clear, {}, "", 60}, {S::Type, "9", "9", 60}} << ok
        << 60;
    QTest::newRow("Cancel leaves the change in memory for the command to drop")
        << 60 << "60" << QList<RateStep>{{S::Clear, {}, "", 60}, {S::Type, "45", "45", 45}}
        << End::Cancel << 45;
}

void SearchRateDlgTest::steps() {
    QFETCH(int, loaded);
    QFETCH(QString, shownAtOpen);
    QFETCH(QList<RateStep>, steps);
    QFETCH(End, end);
    QFETCH(int, rateAtEnd);

    g_searchRate = loaded;
    CSearchRateDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* spin = dlg.findChild<QSpinBox*>("rate");
    auto* range = dlg.findChild<QLabel*>("range");
    QVERIFY(spin && range);
    // OK has the focus at first, as the template's first control; then the user clicks in.
    QCOMPARE(QApplication::focusWidget(), dlg.findChild<QPushButton*>("ok"));
    QTest::mouseClick(spin, Qt::LeftButton);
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
        // A text that is no number from 10 to 9999 is explained under the box.
        bool isNumber = false;
        const int number = QLocale().toInt(step.shown, &isNumber);
        const bool valid = isNumber && number >= 10 && number <= 9999;
        QVERIFY2(range->text().isEmpty() == valid, where + ": says " + range->text().toUtf8());
        if (!valid)
            QVERIFY2(range->text().contains("from 10 to 9999"), where);
    }

    if (end == End::EnterOk)
        QTest::keyClick(spin, Qt::Key_Return);
    else
        QTest::mouseClick(dlg.findChild<QPushButton*>(end == End::Cancel ? "cancel" : "ok"),
                          Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), end == End::Cancel ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(g_searchRate.load(), rateAtEnd);
    if (end != End::Cancel) // the number shown is the number kept
        QCOMPARE(spin->text(), QLocale().toString(rateAtEnd));
}

int RunSearchRateDlgTest(int argc, char** argv) {
    SearchRateDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SearchRateDlgTest.moc"

// SPDX-License-Identifier: Apache-2.0
// The web site and search word editors, driven through their widgets: one table of scenarios,
// each a sequence of typed texts with the list, prompt and edit field expected after each step.

#include "core/DataDirectory.h"
#include "core/SettingsStore.h"
#include "core/WordOptions.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/DialogTests.h"
#include "tests/ui/TypeText.h"
#include "ui/SearchWordsDlg.h"
#include "ui/WebSitesDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

enum class Dlg { WebSites, SearchWords };

struct ListStep {
    enum Action {
        Add,          // type the text, click Add
        Delete,       // type the text, click Delete
        Enter,        // type the text, press Enter in the edit field
        DropDown,     // type the text, open the drop-down list
        DeletePicked, // pick the text from the drop-down list, click Delete
        Paste,        // paste the text over the edit field, click Add
    };
    Action action;
    QString text;
    QStringList list;  // the settings list afterwards
    QString prompt;    // the prompt line afterwards
    QString editAfter; // the edit field afterwards
    bool refilled;     // the drop-down list was refilled: its items equal the list
};

// A step whose result the dialog shows (or a drop-down): the list is refilled and the edit
// field empty afterwards.
ListStep Shown(ListStep::Action action, const QString& text, const QStringList& list,
               const QString& prompt) {
    return {action, text, list, prompt, QString(), true};
}

// A step the dialog refuses: the list is unchanged, the prompt says why (or, for an empty text,
// keeps what it said), the typed text stays in the edit field to be mended.
ListStep Refused(ListStep::Action action, const QString& text, const QStringList& list,
                 const QString& prompt) {
    return {action, text, list, prompt, text, false};
}

QStringList Numbered(const QString& pattern, int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << pattern.arg(i);
    return list;
}

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Replaces the edit field's text by clicking into it and typing, as a user would.
void Type(QComboBox* combo, const QString& text) {
    QLineEdit* edit = combo->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

const QString kSitePrompt = QStringLiteral("Enter or Select Web Site");
const QString kWordPrompt = QStringLiteral("Enter Word or Phrase (case ignored)");
const QString kSitesFull =
    QStringLiteral("The list is full: it holds at most 20 web sites; delete one to add another");
const QString kWordsFull = QStringLiteral(
    "The list is full: it holds at most 100 search words or phrases; delete one to add another");
const QString kLineBreak =
    QStringLiteral("An entry cannot hold a line break; add one entry at a time");

QString Listed(const QString& text) {
    return text + QStringLiteral(" is already in the list");
}

} // namespace

Q_DECLARE_METATYPE(Dlg)
Q_DECLARE_METATYPE(QList<ListStep>)

class ListEditDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsAndButtons();
    void aWordOptionIsSavedForAListedWord();
    void focusFollowsTemplateOrder();
    void steps_data();
    void steps();
};

void ListEditDlgTest::captionsAndButtons() {
    g_webSites = StringList{"http://a.example.org"};
    CWebSitesDlg sites(nullptr);
    QCOMPARE(sites.windowTitle(), QStringLiteral("Edit Web Sites"));
    QCOMPARE(sites.findChild<QLabel*>("prompt")->text(), kSitePrompt);
    // The drop-down list is empty until it first drops down.
    QCOMPARE(sites.findChild<QComboBox*>("entries")->count(), 0);
    sites.show();
    QTest::mouseClick(sites.findChild<QPushButton*>("ok"), Qt::LeftButton);
    QCOMPARE(sites.result(), int(QDialog::Accepted));

    CSearchWordsDlg words(nullptr);
    QCOMPARE(words.windowTitle(), QStringLiteral("Edit Search Words"));
    QCOMPARE(words.findChild<QLabel*>("prompt")->text(), kWordPrompt);
    words.show();
    QTest::mouseClick(words.findChild<QPushButton*>("cancel"), Qt::LeftButton);
    QCOMPARE(words.result(), int(QDialog::Rejected));
}

// The Match button sets and saves the option of the word in the edit field, and names it.
void ListEditDlgTest::aWordOptionIsSavedForAListedWord() {
    const TempDataDir data;
    g_searchWords.RemoveAll();
    g_searchWords.Add("Ram");
    CSearchWordsDlg words(nullptr);
    auto* combo = words.findChild<QComboBox*>("entries");
    auto* option = words.findChild<QPushButton*>("option");
    auto* prompt = words.findChild<QLabel*>("prompt");
    combo->setEditText(QStringLiteral("ram"));
    words.SetOption(WordOption::Whole); // not the entry as listed
    QCOMPARE(prompt->text(), QStringLiteral("Select a word of the list first"));
    QVERIFY(!std::filesystem::exists(DataDirectory::FilePath(WordOptions::kFileName)));

    combo->setEditText(QStringLiteral("Ram"));
    QCOMPARE(option->text(), QStringLiteral("Match: As any word"));
    option->menu()->findChild<QAction*>("whole")->trigger();
    QCOMPARE(prompt->text(), QStringLiteral("Ram: Whole word"));
    QCOMPARE(option->text(), QStringLiteral("Match: Whole word"));
    WordOptions saved;
    QVERIFY(saved.Load());
    QCOMPARE(saved.Get("Ram"), WordOption::Whole);
    g_searchWords.RemoveAll();
}

// The Tab key walks the controls in the template's order, OK first, then wraps around.
void ListEditDlgTest::focusFollowsTemplateOrder() {
    for (const Dlg which : {Dlg::WebSites, Dlg::SearchWords}) {
        std::unique_ptr<QDialog> dialog;
        if (which == Dlg::WebSites)
            dialog = std::make_unique<CWebSitesDlg>(nullptr);
        else
            dialog = std::make_unique<CSearchWordsDlg>(nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QStringList visited;
        QStringList expected{"ok", "cancel", "add", "delete", "entries"};
        // The web sites' own buttons for the address in the edit field come last.
        if (which == Dlg::WebSites)
            expected << "options"
                     << "login";
        else
            expected << "option";
        expected << "ok";
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // The combo box's edit field stands for the combo box.
            if (qobject_cast<QComboBox*>(focus->parentWidget()))
                focus = focus->parentWidget();
            visited << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
    }
}

void ListEditDlgTest::steps_data() {
    using S = ListStep;
    QTest::addColumn<Dlg>("dlg");
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QList<ListStep>>("steps");

    {
        const QString a = "http://example.org/news";
        const QString b = "HTTPS://EXAMPLE.ORG/A";
        const QString c = "http://Https://example.org/b";
        const QString d = "example.org/?next=http://example.net/";
        const QString e = "https://example.org/c";
        QTest::newRow("site scheme rules")
            << Dlg::WebSites << QStringList{}
            << QList<ListStep>{
                   Shown(S::Add, "example.org/news", {a}, "Added " + a + " to list"),
                   Shown(S::Add, b, {a, b}, "Added " + b + " to list"),
                   Shown(S::Add, "Https://example.org/b", {a, b, c}, "Added " + c + " to list"),
                   Shown(S::Add, d, {a, b, c, d}, "Added " + d + " to list"),
                   Shown(S::Add, e, {a, b, c, d, e}, "Added " + e + " to list"),
                   // Equal to the first entry once the scheme is in front: letter case counts
                   // only after the host.
                   Refused(S::Add, "EXAMPLE.org/news", {a, b, c, d, e},
                           Listed("http://EXAMPLE.org/news")),
                   Refused(S::Add, "", {a, b, c, d, e}, Listed("http://EXAMPLE.org/news")),
                   // A beginning of a listed address is not completed to it while typing.
                   Shown(S::Add, "http://example.org/new",
                         {a, b, c, d, e, "http://example.org/new"},
                         "Added http://example.org/new to list"),
               };
    }
    {
        const QStringList full = Numbered("http://site%1.example.org", 20);
        QStringList less = full;
        less.removeAt(6);
        const QString added = "http://example.org/21";
        QTest::newRow("site limit 20, delete, add")
            << Dlg::WebSites << full
            << QList<ListStep>{
                   Refused(S::Add, "example.org/21", full, kSitesFull),
                   Shown(S::Delete, "HTTP://SITE7.EXAMPLE.ORG", less,
                         "Deleted HTTP://SITE7.EXAMPLE.ORG from list"),
                   Shown(S::Add, "example.org/21", less + QStringList{added},
                         "Added " + added + " to list"),
                   Refused(S::Add, "example.org/22", less + QStringList{added}, kSitesFull),
               };
    }
    {
        const QStringList start{"http://a.example.org", "http://b.example.org"};
        QTest::newRow("site drop-down, Enter, pick and delete")
            << Dlg::WebSites << start
            << QList<ListStep>{
                   Shown(S::DropDown, "typed, not added", start, kSitePrompt),
                   Shown(S::Enter, "c.example.org", start + QStringList{"http://c.example.org"},
                         "Added http://c.example.org to list"),
                   Shown(S::DeletePicked, "http://a.example.org",
                         {"http://b.example.org", "http://c.example.org"},
                         "Deleted http://a.example.org from list"),
               };
    }
    QTest::newRow("word delete takes the last equal entry")
        << Dlg::SearchWords << QStringList{"alpha", "Beta", "ALPHA", "gamma"}
        << QList<ListStep>{
               Shown(S::Delete, "Alpha", {"alpha", "Beta", "gamma"}, "Deleted Alpha from list"),
               Refused(S::Delete, "delta", {"alpha", "Beta", "gamma"}, "delta is not in the list"),
               Shown(S::Delete, "ALPHA", {"Beta", "gamma"}, "Deleted ALPHA from list"),
           };
    QTest::newRow("word typed in capitals deletes small letters; no scheme on words")
        << Dlg::SearchWords << QStringList{"stock price"}
        << QList<ListStep>{
               Shown(S::Delete, "STOCK PRICE", {}, "Deleted STOCK PRICE from list"),
               Shown(S::Add, "example.org", {"example.org"}, "Added example.org to list"),
               Refused(S::Add, "Example.Org", {"example.org"}, Listed("Example.Org")),
           };
    {
        const QStringList full = Numbered("word %1", 100);
        QStringList less = full;
        less.removeAt(49);
        QTest::newRow("word limit 100, delete, add")
            << Dlg::SearchWords << full
            << QList<ListStep>{
                   Refused(S::Add, "one more", full, kWordsFull),
                   Shown(S::Delete, "WORD 50", less, "Deleted WORD 50 from list"),
                   Shown(S::Add, "one more", less + QStringList{"one more"},
                         "Added one more to list"),
                   Refused(S::Add, "and another", less + QStringList{"one more"}, kWordsFull),
               };
    }
    QTest::newRow("word non-ASCII case ignored")
        << Dlg::SearchWords << QStringList{"журнал"}
        << QList<ListStep>{
               Refused(S::Add, "ЖУРНАЛ", {"журнал"}, Listed("ЖУРНАЛ")),
               Shown(S::Add, "Ärger", {"журнал", "Ärger"}, "Added Ärger to list"),
               Refused(S::Add, "ÄRGER", {"журнал", "Ärger"}, Listed("ÄRGER")),
               Shown(S::Delete, "ЖУРНАЛ", {"Ärger"}, "Deleted ЖУРНАЛ from list"),
           };
    // Nothing with a line break ever reaches the list, so none reaches the file: a pasted line
    // loses its line end, and text of several lines is refused rather than split or kept.
    QTest::newRow("pasted line breaks")
        << Dlg::SearchWords << QStringList{}
        << QList<ListStep>{
               Shown(S::Paste, "smtp.example.com\r\n", {"smtp.example.com"},
                     "Added smtp.example.com to list"),
               Refused(S::Paste, "one\ntwo\r\nthree", {"smtp.example.com"}, kLineBreak),
               Refused(S::Paste, "cr\ronly", {"smtp.example.com"}, kLineBreak),
               Shown(S::Paste, "last\n\n", {"smtp.example.com", "last"}, "Added last to list"),
           };
    QTest::newRow("pasted site gets its scheme after the line end goes")
        << Dlg::WebSites << QStringList{}
        << QList<ListStep>{Shown(S::Paste, "example.org/a\n", {"http://example.org/a"},
                                 "Added http://example.org/a to list")};
}

void ListEditDlgTest::steps() {
    QFETCH(Dlg, dlg);
    QFETCH(QStringList, initial);
    QFETCH(QList<ListStep>, steps);

    StringList& store = dlg == Dlg::WebSites ? g_webSites : g_searchWords;
    g_webSites.RemoveAll();
    g_searchWords.RemoveAll();
    store = FromQt(initial);

    std::unique_ptr<QDialog> dialog;
    if (dlg == Dlg::WebSites)
        dialog = std::make_unique<CWebSitesDlg>(nullptr);
    else
        dialog = std::make_unique<CSearchWordsDlg>(nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* combo = dialog->findChild<QComboBox*>("entries");
    auto* prompt = dialog->findChild<QLabel*>("prompt");
    auto* btnAdd = dialog->findChild<QPushButton*>("add");
    auto* btnDelete = dialog->findChild<QPushButton*>("delete");
    QVERIFY(combo && combo->isEditable() && prompt && btnAdd && btnDelete);

    for (int i = 0; i < steps.size(); ++i) {
        const ListStep& step = steps[i];
        const QByteArray where = "step " + QByteArray::number(i) + " (" + step.text.toUtf8() + ")";
        switch (step.action) {
        case ListStep::Add:
            Type(combo, step.text);
            QTest::mouseClick(btnAdd, Qt::LeftButton);
            break;
        case ListStep::Delete:
            Type(combo, step.text);
            QTest::mouseClick(btnDelete, Qt::LeftButton);
            break;
        case ListStep::Enter:
            Type(combo, step.text);
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            break;
        case ListStep::Paste:
            QGuiApplication::clipboard()->setText(step.text);
            combo->lineEdit()->selectAll();
            combo->lineEdit()->paste();
            QVERIFY2(combo->currentText() == step.text, where);
            QTest::mouseClick(btnAdd, Qt::LeftButton);
            break;
        case ListStep::DropDown:
            Type(combo, step.text);
            combo->showPopup();
            QVERIFY2(combo->view()->isVisible(), where);
            combo->hidePopup();
            break;
        case ListStep::DeletePicked: {
            combo->showPopup();
            const int row = combo->findText(step.text, Qt::MatchExactly);
            QVERIFY2(row >= 0, where);
            combo->view()->setCurrentIndex(combo->model()->index(row, 0));
            QTest::keyClick(combo->view(), Qt::Key_Return);
            QVERIFY2(!combo->view()->isVisible(), where);
            QVERIFY2(combo->currentText() == step.text, where);
            QTest::mouseClick(btnDelete, Qt::LeftButton);
            break;
        }
        }
        QVERIFY2(dialog->isVisible(), where);
        QVERIFY2(ToQt(store) == step.list, where + ": list is " + ToQt(store).join('|').toUtf8());
        QVERIFY2(prompt->text() == step.prompt, where + ": prompt is " + prompt->text().toUtf8());
        QVERIFY2(combo->currentText() == step.editAfter,
                 where + ": edit field holds " + combo->currentText().toUtf8());
        if (step.refilled)
            QVERIFY2(Items(combo) == step.list,
                     where + ": items " + Items(combo).join('|').toUtf8());
    }
    // The other list is never touched.
    QVERIFY((dlg == Dlg::WebSites ? g_searchWords : g_webSites).IsEmpty());
}

int RunListEditDlgTest(int argc, char** argv) {
    ListEditDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ListEditDlgTest.moc"

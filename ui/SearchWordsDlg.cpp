// SPDX-License-Identifier: Apache-2.0
#include "ui/SearchWordsDlg.h"

#include "core/SettingsStore.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

QString Label(WordOption option) {
    switch (option) {
    case WordOption::Whole:
        return QObject::tr("Whole word");
    case WordOption::Regex:
        return QObject::tr("Regular expression");
    case WordOption::Exclude:
        return QObject::tr("Exclude its lines");
    // None leaves the switch and shares the final return with any value outside the enumeration,
    // so a label is given in every case.
    case WordOption::None:
        break;
    }
    return QObject::tr("As any word");
}

// The comparison is exact, although matching ignores case: with "Alarm" in the list, "alarm"
// counts as not there.
bool InList(const std::string& word) {
    return std::find(g_searchWords.begin(), g_searchWords.end(), word) != g_searchWords.end();
}

} // namespace

CSearchWordsDlg::CSearchWordsDlg(QWidget* parent)
    : CListEditDlg(parent, QStringLiteral("Edit Search Words"),
                   QStringLiteral("Enter Word or Phrase (case ignored)"), g_searchWords,
                   ListRules::Kind::SearchWords) {
    m_option = new QPushButton(this);
    m_option->setObjectName(QStringLiteral("option"));
    auto* menu = new QMenu(m_option);
    for (const WordOption option :
         {WordOption::None, WordOption::Whole, WordOption::Regex, WordOption::Exclude}) {
        QAction* action = menu->addAction(Label(option));
        // The object name comes from the option's fixed name and not from the label, so it stays
        // the same in every translation.
        action->setObjectName(QLatin1String(WordOptionNames::Name(option)));
        connect(action, &QAction::triggered, this, [this, option] { SetOption(option); });
    }
    m_option->setMenu(menu);
    AddEntryButton(m_option);
    // The field belongs to the base class and is found by its object name. If that name changes,
    // the button no longer follows the field.
    if (auto* entries = findChild<QComboBox*>(QStringLiteral("entries")))
        connect(entries, &QComboBox::currentTextChanged, this, &CSearchWordsDlg::ShowOption);
    ShowOption();
}

void CSearchWordsDlg::ShowOption() {
    // The file is read at every change of the field, so the button shows what is stored.
    WordOptions options;
    options.Load();
    const std::string word = CurrentEntry().toStdString();
    // A word that is not in the list shows as None, even if the file still holds an option for it.
    m_option->setText(
        tr("Match: %1").arg(Label(InList(word) ? options.Get(word) : WordOption::None)));
}

void CSearchWordsDlg::SetOption(WordOption option) {
    const std::string word = CurrentEntry().toStdString();
    if (!InList(word)) {
        ShowMessage(tr("Select a word of the list first"));
        return;
    }
    WordOptions options;
    std::string problem;
    // A failed load ends the chain before Set() and Save(), so a file that could not be read is
    // not overwritten with this one word. The comma operator runs Set() and then lets the result
    // of Save() decide.
    if (!options.Load(&problem) || (options.Set(word, option), !options.Save(&problem))) {
        ShowMessage(tr("The option was not saved: %1").arg(QString::fromStdString(problem)));
        return;
    }
    ShowMessage(tr("%1: %2").arg(CurrentEntry(), Label(option)));
    ShowOption();
}

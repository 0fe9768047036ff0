// SPDX-License-Identifier: Apache-2.0
#include "ui/MatchModeDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Offers three radio buttons, each with an explanatory label, and reports the checked one as a
// MatchMode. The constructor walks this list, so its order is the order on screen, and files each
// button in m_choices under its mode's numeric value. SelectedMode and Choice find the buttons
// again through that same index.
constexpr std::array<MatchMode, 3> kModes = {MatchMode::Source, MatchMode::Text,
                                             MatchMode::Rendered};

// The enumerators must number 0 to 2, since the result indexes both texts and m_choices unchecked.
std::size_t IndexOf(MatchMode mode) {
    return static_cast<std::size_t>(mode);
}

} // namespace

CMatchModeDlg::CMatchModeDlg(MatchMode mode, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Match Mode"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("How every web page is read before it is searched:"), this);
    layout->addWidget(intro);
    auto* group = new QButtonGroup(this);
    // Entries stand in the order of the enumerators' values, not of kModes.
    const struct {
        QString name;
        QString meaning;
    } texts[] = {
        {tr("&Source"), tr("The page's HTML lines as the server sends them, markup and all. "
                           "The default, and the fastest.")},
        {tr("&Text"), tr("The text a reader sees: markup removed, entities such as &amp;uuml; "
                         "read, scripts and styles left out, one line per paragraph.")},
        {tr("&Rendered"), tr("The text a browser shows once the page's scripts have run: each "
                             "page is loaded in a browser engine off screen, which takes longer.")},
    };
    for (const MatchMode each : kModes) {
        const auto& text = texts[IndexOf(each)];
        auto* choice = new QRadioButton(text.name, this);
        choice->setObjectName(QLatin1String(MatchModes::Name(each)));
        group->addButton(choice);
        m_choices[IndexOf(each)] = choice;
        auto* meaning = new QLabel(text.meaning, this);
        meaning->setWordWrap(true);
        // Rich text decodes the entity, so the reader sees &uuml; and not &amp;uuml;.
        meaning->setTextFormat(Qt::RichText);
        meaning->setIndent(24);
        layout->addWidget(choice);
        layout->addWidget(meaning);
    }
    // Has to follow the loop, as the pointers are null until it fills them.
    m_choices[IndexOf(mode)]->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Falls back to Source if no button is checked.
MatchMode CMatchModeDlg::SelectedMode() const {
    for (const MatchMode each : kModes) {
        if (m_choices[IndexOf(each)]->isChecked())
            return each;
    }
    return MatchMode::Source;
}

QRadioButton* CMatchModeDlg::Choice(MatchMode mode) const {
    return m_choices[IndexOf(mode)];
}

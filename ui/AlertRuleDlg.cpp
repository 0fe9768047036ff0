// SPDX-License-Identifier: Apache-2.0
#include "ui/AlertRuleDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr std::array<AlertRule, 3> kRules = {AlertRule::Once, AlertRule::NewLines,
                                             AlertRule::Appears};

std::size_t IndexOf(AlertRule rule) {
    return static_cast<std::size_t>(rule);
}

} // namespace

CAlertRuleDlg::CAlertRuleDlg(AlertRule rule, bool goneAlerts, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Alert Rule"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("When a word found on a web page gives a record:"), this));
    auto* group = new QButtonGroup(this);
    const struct {
        QString name;
        QString meaning;
    } texts[] = {
        {tr("&Once"), tr("The first time it is found on a site in a run. The default.")},
        {tr("&New lines"), tr("For each line with the word that the site's last download did not "
                              "have. The first check of a word gives its first line only.")},
        {tr("&Appears"), tr("When the word is found where it was not; when it has gone, the "
                            "results say so.")},
    };
    for (const AlertRule each : kRules) {
        const auto& text = texts[IndexOf(each)];
        auto* choice = new QRadioButton(text.name, this);
        choice->setObjectName(QLatin1String(AlertRules::Name(each)));
        group->addButton(choice);
        m_choices[IndexOf(each)] = choice;
        auto* meaning = new QLabel(text.meaning, this);
        meaning->setWordWrap(true);
        meaning->setIndent(24);
        layout->addWidget(choice);
        layout->addWidget(meaning);
    }
    m_gone = new QCheckBox(tr("Alert when a word is &gone (Appears)"), this);
    m_gone->setObjectName(QStringLiteral("gone"));
    m_gone->setChecked(goneAlerts);
    layout->addWidget(m_gone);
    const auto syncGone = [this] { m_gone->setEnabled(SelectedRule() == AlertRule::Appears); };
    connect(group, &QButtonGroup::buttonToggled, this, syncGone);
    m_choices[IndexOf(rule)]->setChecked(true);
    syncGone();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

AlertRule CAlertRuleDlg::SelectedRule() const {
    for (const AlertRule each : kRules) {
        if (m_choices[IndexOf(each)] && m_choices[IndexOf(each)]->isChecked())
            return each;
    }
    return AlertRule::Once;
}

bool CAlertRuleDlg::GoneAlerts() const {
    return m_gone->isChecked();
}

QRadioButton* CAlertRuleDlg::Choice(AlertRule rule) const {
    return m_choices[IndexOf(rule)];
}

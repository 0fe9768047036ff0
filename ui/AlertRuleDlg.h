// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Alert Rule": when a hit becomes a record, one of three, each with a line on what it means,
// and whether the entry that a word is gone alerts. It only chooses; the frame's command saves
// the choice as alerts.rule and alerts.gone in preferences.conf, and the next start reads it.

#include "engine/run/AlertRule.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QRadioButton;

class CAlertRuleDlg : public QDialog {
    Q_OBJECT
public:
    CAlertRuleDlg(AlertRule rule, bool goneAlerts, QWidget* parent = nullptr);

    AlertRule SelectedRule() const;
    bool GoneAlerts() const;
    // The choice of a rule and the switch, for tests.
    QRadioButton* Choice(AlertRule rule) const;
    QCheckBox* GoneSwitch() const { return m_gone; }

private:
    std::array<QRadioButton*, 3> m_choices{}; // owned through Qt's parent links
    QCheckBox* m_gone = nullptr;
};

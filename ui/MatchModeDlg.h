// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Match Mode": how every page is read before it is searched, one of three, each with a line
// on what it means. It only chooses; the frame's command saves the choice as match.mode in
// preferences.conf, and the next start of monitoring reads it.

#include "engine/run/MatchMode.h"

#include <QDialog>

#include <array>

class QRadioButton;

class CMatchModeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMatchModeDlg(MatchMode mode, QWidget* parent = nullptr);

    MatchMode SelectedMode() const;
    // The choice of a mode, for tests.
    QRadioButton* Choice(MatchMode mode) const;

private:
    std::array<QRadioButton*, 3> m_choices{}; // owned through Qt's parent links
};

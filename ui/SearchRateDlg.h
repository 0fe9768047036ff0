// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Search Rate": the seconds between two downloads, 10 to 9999, in a spin box. Every valid
// number the box shows after it opens goes into g_searchRate at once; the command that runs the
// dialog saves the rate on OK.

#include "Limits.h"

#include <QDialog>

class QSpinBox;

class CSearchRateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSearchRateDlg(QWidget* parent = nullptr);

    static constexpr int kMinRate = Limits::kMinRate;
    static constexpr int kMaxRate = Limits::kMaxRate;

private:
    void OnChangeRate(int seconds);

    QSpinBox* m_spinRate = nullptr; // owned by the dialog through Qt's parent links
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Edit Search Rate": the seconds between two downloads, 10 to 9999, in a spin box. Every valid
// number the box shows after it opens goes into g_searchRate at once, and OK stores the number
// shown, however it is pressed; the command that runs the dialog saves the rate on OK. A number
// outside the range is never taken, and a line under the box says why.

#include "core/Limits.h"

#include <QDialog>

class QLabel;
class QSpinBox;

class CSearchRateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSearchRateDlg(QWidget* parent = nullptr);

    static constexpr int kMinRate = Limits::kMinRate;
    static constexpr int kMaxRate = Limits::kMaxRate;

    void accept() override;

private:
    void OnChangeRate(int seconds);
    void OnTextEdited(const QString& text);

    // Owned by the dialog through Qt's parent links.
    QSpinBox* m_spinRate = nullptr;
    QLabel* m_stcRange = nullptr;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Setup Email Alerts": the SMTP server, the FROM and TO addresses and the switch. Filled from
// g_emailSettings; OK writes the four entries and g_emailEnabled, Cancel changes nothing (the
// switch rule on opening aside). The command that runs the dialog saves on OK.

#include "Limits.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class CEmailAlertDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEmailAlertDlg(QWidget* parent);

    // The most characters each of the three fields takes.
    static constexpr int kMaxFieldLength = Limits::kMaxEmailFieldLength;

    void accept() override;

private:
    // Child widgets, owned by the dialog through Qt's parent links.
    QCheckBox* m_btnEnable = nullptr;
    QLineEdit* m_editSmtpServer = nullptr;
    QLineEdit* m_editFrom = nullptr;
    QLineEdit* m_editTo = nullptr;
};

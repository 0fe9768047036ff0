// SPDX-License-Identifier: Apache-2.0
#pragma once
// The About box: the program's icon, its name and version, and an OK button.

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* IconLabel() const { return m_icon; }
    QLabel* VersionLabel() const { return m_version; }

private:
    QLabel* m_icon;
    QLabel* m_version;
};

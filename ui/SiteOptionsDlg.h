// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Options of a Web Page": the options of one address of the site list (site-options.conf): its
// match mode (or the run's), the extra request headers, and whether it sends the kept login.
// OK saves them to the file as it is then, and refuses, with the reason shown, what the rules
// of the options refuse. Modal, on the main thread.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

class SiteOptionsDlg : public QDialog {
    Q_OBJECT
public:
    SiteOptionsDlg(const QString& address, QWidget* parent = nullptr);

    void accept() override;

private:
    QString m_address;
    // Owned through Qt's parent links.
    QComboBox* m_mode = nullptr;
    QCheckBox* m_login = nullptr;
    QPlainTextEdit* m_headers = nullptr;
    QLabel* m_problem = nullptr;
};

// SPDX-License-Identifier: Apache-2.0
#include "EmailAlertDlg.h"

#include "SettingsStore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* MakeField(QWidget* parent, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(CEmailAlertDlg::kMaxFieldLength);
    edit->setText(QString::fromStdString(text));
    edit->setMinimumWidth(420);
    return edit;
}

} // namespace

CEmailAlertDlg::CEmailAlertDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Setup Email Alerts"));

    const StringList& settings = g_emailSettings;
    const int count = settings.GetCount();
    // Entries that are missing leave their field empty.
    m_editSmtpServer =
        MakeField(this, "smtpServer", count > EMAIL_SMTP_SERVER ? settings.GetAt(0) : "");
    m_editFrom = MakeField(this, "emailFrom", count > EMAIL_FROM ? settings.GetAt(1) : "");
    m_editTo = MakeField(this, "emailTo", count > EMAIL_TO ? settings.GetAt(2) : "");

    auto* lblServer = new QLabel(
        QStringLiteral("Enter Your SMTP Server (ie: smtp.example.com) or (ie: mail.example.net)"),
        this);
    auto* lblFrom =
        new QLabel(QStringLiteral("Enter Email FROM Address (ie: alerts@example.com)"), this);
    auto* lblTo = new QLabel(QStringLiteral("Enter Email TO Address (ie: me@example.net)"), this);
    lblServer->setBuddy(m_editSmtpServer);
    lblFrom->setBuddy(m_editFrom);
    lblTo->setBuddy(m_editTo);
    const QString portTip = QStringLiteral(
        "Alerts go to port 25 of this server. Write host:port, for example smtp.example.com:587, "
        "to use another port.");
    lblServer->setToolTip(portTip);
    m_editSmtpServer->setToolTip(portTip);

    m_btnEnable = new QCheckBox(QStringLiteral("Enable Email Alerts"), this);
    m_btnEnable->setObjectName(QStringLiteral("enableEmail"));
    // With a switch line present the switch follows it now; without one the box stays clear
    // and the switch keeps its value until OK.
    if (count > EMAIL_SWITCH) {
        ApplyEmailSwitchRule();
        m_btnEnable->setChecked(g_emailEnabled == 1);
    }

    auto* btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("ok"));
    btnOk->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("cancel"));
    btnCancel->setAutoDefault(false);

    // Top to bottom: server, FROM, TO, then the switch at the bottom right.
    auto* layout = new QGridLayout(this);
    layout->addWidget(lblServer, 0, 0);
    layout->addWidget(m_editSmtpServer, 1, 0);
    layout->addWidget(lblFrom, 2, 0);
    layout->addWidget(m_editFrom, 3, 0);
    layout->addWidget(lblTo, 4, 0);
    layout->addWidget(m_editTo, 5, 0);
    layout->addWidget(m_btnEnable, 6, 0, 1, 2, Qt::AlignRight);
    layout->addWidget(btnOk, 0, 1, 2, 1, Qt::AlignTop);
    layout->addWidget(btnCancel, 2, 1, 2, 1, Qt::AlignTop);

    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, m_editSmtpServer);
    setTabOrder(m_editSmtpServer, m_editFrom);
    setTabOrder(m_editFrom, m_editTo);
    setTabOrder(m_editTo, m_btnEnable);
    btnOk->setFocus();

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CEmailAlertDlg::accept() {
    // The texts go in as typed: no trimming and no check of their form.
    const bool enabled = m_btnEnable->isChecked();
    g_emailSettings.RemoveAll();
    g_emailSettings.Add(m_editSmtpServer->text().toStdString());
    g_emailSettings.Add(m_editFrom->text().toStdString());
    g_emailSettings.Add(m_editTo->text().toStdString());
    g_emailEnabled = enabled ? 1 : 0;
    g_emailSettings.Add(enabled ? "email on" : "email off");
    QDialog::accept();
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Setup Email Alerts": the SMTP server, the FROM and TO addresses and the switch, and below
// them the connection security, the login name and its password, and "Send Test Email". Filled
// from g_emailSettings and preferences.conf; OK refuses an address that could not be sent,
// then writes the four entries, g_emailEnabled and the security settings (the password goes to
// the desktop's secret store, never to a file), Cancel changes nothing (the switch rule on
// opening aside). The command that runs the dialog saves email.dat on OK.

#include "core/Limits.h"
#include "mail/SmtpSettings.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TestEmail;

class CEmailAlertDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEmailAlertDlg(QWidget* parent);
    ~CEmailAlertDlg() override;

    // The most characters each of the three fields takes.
    static constexpr int kMaxFieldLength = Limits::kMaxEmailFieldLength;
    static constexpr int kMaxUserLength = 254;

    void accept() override;

    // The security settings as the dialog shows them now.
    SmtpSettings TypedSmtpSettings() const;
    // Tests only: how long each reply of the test email may take.
    void SetTestReplyTimeout(int milliseconds) { m_testReplyTimeoutMs = milliseconds; }

private:
    // Empty when the FROM and TO fields can be used; else what the user is told.
    QString AddressProblem() const;
    void OnSendTestEmail();
    void OnTestFinished();
    void AppendTranscript(const QString& line);

    // Child widgets, owned by the dialog through Qt's parent links.
    QCheckBox* m_btnEnable = nullptr;
    QLineEdit* m_editSmtpServer = nullptr;
    QLineEdit* m_editFrom = nullptr;
    QLineEdit* m_editTo = nullptr;
    QComboBox* m_comboSecurity = nullptr;
    QLineEdit* m_editUser = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QPushButton* m_btnTest = nullptr;
    QPlainTextEdit* m_transcript = nullptr;

    int m_nPort = 0; // smtp.port as loaded: the dialog shows no field for it and keeps it
    int m_testReplyTimeoutMs = 30000;
    std::unique_ptr<TestEmail> m_test;
    struct TranscriptSink;
    std::unique_ptr<TranscriptSink> m_sink;
};

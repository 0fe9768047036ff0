// SPDX-License-Identifier: Apache-2.0
#include "ui/EmailAlertDlg.h"

#include "core/Preferences.h"
#include "core/SettingsStore.h"
#include "mail/EmailAddress.h"
#include "mail/FixedPasswordSource.h"
#include "mail/KeychainPasswordSource.h"
#include "mail/SmtpAlertSender.h"
#include "mail/SmtpTranscript.h"
#include "mail/TestEmail.h"
#include "ui/PasswordSaver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>

#include <chrono>

namespace {

// Takes every edit but removes the line breaks a paste brings, so no field ever holds one (a
// line break in email.dat would shift the entries after it).
class NoLineBreaks : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // Runs from the end so that a removal never moves a character still to be looked at. For
        // "a\r\nb" with the cursor at 4, the break at 2 goes (cursor 3), then the one at 1 (cursor
        // 2), which leaves "ab" with the cursor still at its end.
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input[i] == QLatin1Char('\r') || input[i] == QLatin1Char('\n')) {
                input.remove(i, 1);
                // Only a break left of the cursor shifts it; one at or after it leaves pos as it
                // is.
                if (i < pos)
                    --pos;
            }
        }
        // No edit is ever refused; the cleaned text takes the place of what was pasted.
        return Acceptable;
    }
};

// Makes each line edit of the dialog, so that they all share the validator and the width. The edit
// belongs to parent and the validator to the edit, so nothing here needs a delete. The object name
// is how a field can be found from outside the dialog.
QLineEdit* MakeField(QWidget* parent, const char* name, const std::string& text,
                     int maxLength = CEmailAlertDlg::kMaxFieldLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    edit->setValidator(new NoLineBreaks(edit));
    edit->setText(QString::fromStdString(text));
    edit->setMinimumWidth(420);
    return edit;
}

// Shared by the security box and its label, so both show the same help.
const QString kSecurityTip = QStringLiteral(
    "How the connection to the SMTP server is protected.\n"
    "STARTTLS (port 587): what most mail providers and company mail servers give for sending "
    "mail from a program; the connection turns secure before anything else is said.\n"
    "TLS on connect (port 465, sometimes called SSL/TLS): the other choice many providers "
    "offer; take it when your provider names port 465.\n"
    "None (port 25): no protection; only for a relay on your own computer or network. The "
    "password then goes in the clear, if the server asks for one.");

} // namespace

// Shows the test email's exchange in the dialog as it happens.
struct CEmailAlertDlg::TranscriptSink : SmtpTranscript {
    // Keeps a reference to the dialog, which owns the sink through m_sink. The three callbacks
    // differ only in the mark before the line: ">" for what was sent, "<" for what the server
    // answered, "*" for a note.
    explicit TranscriptSink(CEmailAlertDlg& dlg) : m_dlg(dlg) {}
    void OnSmtpSent(const std::string& line) override {
        m_dlg.AppendTranscript(QStringLiteral("> ") + QString::fromStdString(line));
    }
    void OnSmtpReceived(const std::string& line) override {
        m_dlg.AppendTranscript(QStringLiteral("< ") + QString::fromStdString(line));
    }
    void OnSmtpNote(const std::string& text) override {
        m_dlg.AppendTranscript(QStringLiteral("* ") + QString::fromStdString(text));
    }
    CEmailAlertDlg& m_dlg;
};

// Builds the whole dialog and fills it from g_emailSettings and the preferences. The widgets come
// first, then the layout, the tab order and the connections, since those need the widgets to
// exist.
CEmailAlertDlg::CEmailAlertDlg(QWidget* parent)
    : QDialog(parent), m_sink(std::make_unique<TranscriptSink>(*this)) {
    setWindowTitle(QStringLiteral("Setup Email Alerts"));

    const StringList& settings = g_emailSettings;
    // Each entry is read only when the list is long enough to hold it, so a short or empty list is
    // no error.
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
        "Alerts go to the standard port of the security chosen below (25, 587 or 465). Write "
        "host:port, for example smtp.example.com:2525, to use another port.");
    lblServer->setToolTip(portTip);
    m_editSmtpServer->setToolTip(portTip);

    m_btnEnable = new QCheckBox(QStringLiteral("Enable Email Alerts"), this);
    m_btnEnable->setObjectName(QStringLiteral("enableEmail"));
    // With a switch line present the switch follows it now; without one the box stays clear
    // and the switch keeps its value until OK.
    if (count > EMAIL_SWITCH) {
        // The rule has to run before the box is set: the box shows g_emailEnabled as the rule
        // leaves it.
        ApplyEmailSwitchRule();
        m_btnEnable->setChecked(g_emailEnabled == 1);
    }

    auto* btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("ok"));
    // OK is the button that Enter presses. Cancel and the test button have autoDefault off, so
    // they do not take that role over when they get the focus.
    btnOk->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("cancel"));
    btnCancel->setAutoDefault(false);

    // Below the historic controls: security, login, test.
    Preferences preferences;
    preferences.Load();
    const SmtpSettings smtp = SmtpSettings::FromPreferences(preferences);
    // Kept aside because no widget holds it; TypedSmtpSettings puts it back, so OK does not lose a
    // port set in the preferences.
    m_nPort = smtp.port;
    // Each item carries the setting's name as its data, and TypedSmtpSettings parses that name.
    // The visible text can therefore be reworded without touching what is saved.
    m_comboSecurity = new QComboBox(this);
    m_comboSecurity->setObjectName(QStringLiteral("smtpSecurity"));
    m_comboSecurity->addItem(QStringLiteral("None (port 25)"),
                             QString::fromLatin1(SmtpSettings::SecurityName(SmtpSecurity::None)));
    m_comboSecurity->addItem(
        QStringLiteral("STARTTLS (port 587)"),
        QString::fromLatin1(SmtpSettings::SecurityName(SmtpSecurity::StartTls)));
    m_comboSecurity->addItem(QStringLiteral("TLS on connect (port 465)"),
                             QString::fromLatin1(SmtpSettings::SecurityName(SmtpSecurity::Tls)));
    // The enum's number is used as the index, so the items above must stay in the order of the
    // SmtpSecurity values.
    m_comboSecurity->setCurrentIndex(static_cast<int>(smtp.security));
    m_comboSecurity->setToolTip(kSecurityTip);
    auto* lblSecurity = new QLabel(QStringLiteral("Connection security"), this);
    lblSecurity->setBuddy(m_comboSecurity);
    lblSecurity->setToolTip(kSecurityTip);

    m_editUser = MakeField(this, "smtpUser", smtp.user, kMaxUserLength);
    const QString userTip =
        QStringLiteral("The login name your provider gives for sending mail, often your whole "
                       "address. Leave it empty for a server that takes mail without a login.");
    m_editUser->setToolTip(userTip);
    auto* lblUser = new QLabel(QStringLiteral("User name (empty: no login)"), this);
    lblUser->setBuddy(m_editUser);
    lblUser->setToolTip(userTip);

    // Starts empty even when a password is stored, and the placeholder says so. An empty field
    // thus means "not changed" on OK and "use the stored one" for the test.
    m_editPassword = MakeField(this, "smtpPassword", "", 1024);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setPlaceholderText(
        QStringLiteral("kept in the desktop's secret store; type it to change it"));
    const QString passwordTip = QStringLiteral(
        "Kept in the desktop's secret store, never in a file of Tarvolk's. Some providers want "
        "an app password made for mail programs instead of the one you log in with.");
    m_editPassword->setToolTip(passwordTip);
    auto* lblPassword = new QLabel(QStringLiteral("Password"), this);
    lblPassword->setBuddy(m_editPassword);
    lblPassword->setToolTip(passwordTip);

    m_btnTest = new QPushButton(QStringLiteral("Send Test Email"), this);
    m_btnTest->setObjectName(QStringLiteral("sendTestEmail"));
    m_btnTest->setAutoDefault(false);
    m_btnTest->setToolTip(
        QStringLiteral("Sends one email through the settings as they are typed here, and shows "
                       "what the server says. Nothing is saved."));
    // Read-only to the user; lines come in through AppendTranscript alone, from the sink and from
    // the test's own messages.
    m_transcript = new QPlainTextEdit(this);
    m_transcript->setObjectName(QStringLiteral("testTranscript"));
    m_transcript->setReadOnly(true);
    m_transcript->setMinimumHeight(140);
    m_transcript->setPlaceholderText(QStringLiteral("The test email's exchange shows here."));

    // Top to bottom: server, FROM, TO, then the switch at the bottom right; the new controls
    // below them.
    auto* layout = new QGridLayout(this);
    layout->addWidget(lblServer, 0, 0);
    layout->addWidget(m_editSmtpServer, 1, 0);
    layout->addWidget(lblFrom, 2, 0);
    layout->addWidget(m_editFrom, 3, 0);
    layout->addWidget(lblTo, 4, 0);
    layout->addWidget(m_editTo, 5, 0);
    // Spans both columns so that the right alignment is that of the dialog, not of the field
    // column.
    layout->addWidget(m_btnEnable, 6, 0, 1, 2, Qt::AlignRight);
    // OK and Cancel each span two rows, a label and its field, so that they do not make a label's
    // row taller.
    layout->addWidget(btnOk, 0, 1, 2, 1, Qt::AlignTop);
    layout->addWidget(btnCancel, 2, 1, 2, 1, Qt::AlignTop);
    layout->addWidget(lblSecurity, 7, 0);
    layout->addWidget(m_comboSecurity, 8, 0);
    layout->addWidget(lblUser, 9, 0);
    layout->addWidget(m_editUser, 10, 0);
    layout->addWidget(lblPassword, 11, 0);
    layout->addWidget(m_editPassword, 12, 0);
    layout->addWidget(m_btnTest, 12, 1);
    layout->addWidget(m_transcript, 13, 0, 1, 2);

    // The historic template order (OK, Cancel, TO, FROM, server, switch), then the new ones.
    setTabOrder(btnOk, btnCancel);
    // Each call puts its second widget right after its first. The calls form one chain and must
    // run in this order; a new control needs a link on both sides.
    setTabOrder(btnCancel, m_editTo);
    setTabOrder(m_editTo, m_editFrom);
    setTabOrder(m_editFrom, m_editSmtpServer);
    setTabOrder(m_editSmtpServer, m_btnEnable);
    setTabOrder(m_btnEnable, m_comboSecurity);
    setTabOrder(m_comboSecurity, m_editUser);
    setTabOrder(m_editUser, m_editPassword);
    setTabOrder(m_editPassword, m_btnTest);
    setTabOrder(m_btnTest, m_transcript);
    // The focus starts on OK, the first of the chain, not in a field.
    btnOk->setFocus();

    // accept is virtual, so this reaches the override below with its address check, not the plain
    // QDialog one.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnTest, &QPushButton::clicked, this, &CEmailAlertDlg::OnSendTestEmail);
}

// Defined here because the header only declares TestEmail and TranscriptSink, and unique_ptr needs
// the full types to delete them.
CEmailAlertDlg::~CEmailAlertDlg() = default;

// Both OK and the test build their settings here, so a test runs with the same security, port and
// user that OK would save.
SmtpSettings CEmailAlertDlg::TypedSmtpSettings() const {
    SmtpSettings smtp;
    // The data is a name that SecurityName gave in the constructor, turned back into its enum
    // value.
    smtp.security =
        SmtpSettings::ParseSecurity(m_comboSecurity->currentData().toString().toStdString())
            .value_or(SmtpSecurity::None);
    smtp.port = m_nPort;
    smtp.user = m_editUser->text().toStdString();
    return smtp;
}

// Checks both addresses and gathers one line for each that fails, so the user sees both problems
// at once. accept and OnSendTestEmail both stop on a result that is not empty.
QString CEmailAlertDlg::AddressProblem() const {
    QString problems;
    const auto check = [&](const QLineEdit* edit, const QString& name) {
        const std::string text = edit->text().toStdString();
        // Empty fields are fine while alerts stay off: nothing is sent.
        if (text.empty() && !m_btnEnable->isChecked())
            return;
        // With the switch on, an empty field is checked like any other text.
        const std::string problem = EmailAddress::Problem(text);
        if (!problem.empty())
            problems +=
                QStringLiteral("The %1 address %2.\n").arg(name, QString::fromStdString(problem));
    };
    check(m_editFrom, QStringLiteral("FROM"));
    check(m_editTo, QStringLiteral("TO"));
    return problems;
}

// The address check comes before the first write, so a refused OK leaves the globals and the
// preferences as they were and the dialog open. After it come the email entries, then the security
// settings, then the password.
void CEmailAlertDlg::accept() {
    if (const QString problem = AddressProblem(); !problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             problem + QStringLiteral("Type the plain address only, like "
                                                      "name@example.org, without a name, <> or "
                                                      "spaces."));
        return;
    }
    // The texts go in as typed, less line breaks: no trimming.
    const bool enabled = m_btnEnable->isChecked();
    // The list is rebuilt from nothing in the order the constructor reads it by index: server,
    // FROM, TO, switch. Changing the order here would put the texts into the wrong fields on the
    // next opening.
    g_emailSettings.RemoveAll();
    g_emailSettings.Add(m_editSmtpServer->text().toStdString());
    g_emailSettings.Add(m_editFrom->text().toStdString());
    g_emailSettings.Add(m_editTo->text().toStdString());
    g_emailEnabled = enabled ? 1 : 0;
    g_emailSettings.Add(enabled ? "email on" : "email off");

    Preferences preferences;
    preferences.Load();
    // Has to be read before ToPreferences below puts the typed user in its place; PasswordSaver
    // gets both the new name and this one.
    const std::optional<std::string> userBefore = preferences.Get(PreferenceKeys::kSmtpUser);
    const SmtpSettings smtp = TypedSmtpSettings();
    smtp.ToPreferences(preferences);
    // A failed save only warns. The email entries are already set by now, so the dialog still goes
    // on to the password and closes.
    if (!preferences.Save())
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The security settings could not be saved to %1.")
                                 .arg(QLatin1String(Preferences::kFileName)));
    // Needs both a typed password and a user name. Without either, the saver is not called. It
    // gets the dialog's parent as its window, because the dialog itself closes right after.
    if (!m_editPassword->text().isEmpty() && !smtp.user.empty())
        PasswordSaver::Save(parentWidget(), smtp.user, m_editSmtpServer->text().toStdString(),
                            m_editPassword->text().toStdString(), userBefore);
    // The typed password does not stay in the field once the dialog has closed.
    m_editPassword->clear();
    QDialog::accept();
}

void CEmailAlertDlg::AppendTranscript(const QString& line) {
    m_transcript->appendPlainText(line);
}

// Checks the fields, picks where the password comes from and starts a TestEmail. Its exchange
// arrives through m_sink while it runs, and its end through OnTestFinished. Neither the globals
// nor the preferences are written.
void CEmailAlertDlg::OnSendTestEmail() {
    // Going on would replace m_test below and so destroy a test that is still under way.
    if (m_test && m_test->IsRunning())
        return;
    m_transcript->clear();
    // The fields are also tested for being empty here, because AddressProblem lets empty ones pass
    // while the switch is off, and a test email needs both.
    if (const QString problem = AddressProblem();
        !problem.isEmpty() || m_editFrom->text().isEmpty() || m_editTo->text().isEmpty()) {
        // Trimmed because each problem ends in a line break, which would leave an empty line in
        // the transcript.
        AppendTranscript(problem.isEmpty() ? QStringLiteral("Fill in the FROM and TO addresses.")
                                           : problem.trimmed());
        return;
    }
    const SmtpSettings smtp = TypedSmtpSettings();
    std::unique_ptr<PasswordSource> passwords;
    // A typed password wins over the stored one, so a new one can be tried before OK saves it.
    if (!m_editPassword->text().isEmpty())
        passwords = std::make_unique<FixedPasswordSource>(m_editPassword->text().toStdString());
    else
        passwords = std::make_unique<KeychainPasswordSource>();
    // Also deletes the test that ran before, which has ended by now.
    m_test = std::make_unique<TestEmail>();
    m_test->SetReplyTimeout(std::chrono::milliseconds(m_testReplyTimeoutMs));
    // Connected before Start, so that even a test that ends at once is heard.
    connect(m_test.get(), &TestEmail::finished, this, &CEmailAlertDlg::OnTestFinished);
    // Disabled before Start for the same reason: OnTestFinished enables the button again, and
    // disabling it afterwards could undo that for good.
    m_btnTest->setEnabled(false);
    // The password source moves into the test, while the sink is only lent and stays the dialog's.
    m_test->Start(m_editSmtpServer->text().toStdString(), m_editFrom->text().toStdString(),
                  m_editTo->text().toStdString(), smtp, std::move(passwords), m_sink.get());
}

void CEmailAlertDlg::OnTestFinished() {
    // The transcript's last line is the outcome already; a failure adds what to check.
    if (!m_test->WasSent()) {
        const std::string& verdict = m_test->Verdict();
        // Only the part after the first line break is added. A verdict of "Refused.\nCheck the
        // password." adds "Check the password."; one without a break adds nothing.
        const std::size_t advice = verdict.find('\n');
        if (advice != std::string::npos)
            AppendTranscript(QString::fromStdString(verdict.substr(advice + 1)));
    }
    // Runs after success and failure alike, so another test can follow.
    m_btnTest->setEnabled(true);
}

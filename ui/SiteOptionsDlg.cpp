// SPDX-License-Identifier: Apache-2.0
#include "ui/SiteOptionsDlg.h"

#include "core/SiteOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

// Shows the stored options of one address in a form and, on OK, replaces that address's entry with
// what the form holds. The file is loaded twice: here, only to fill the controls, and again in
// accept(), where the entry is cleared and set anew from them. The address is fixed for the
// dialog's life and is the key for both. The dialog closes with OK only after a successful save;
// otherwise the reason appears in m_problem and the form stays open for another try.
SiteOptionsDlg::SiteOptionsDlg(const QString& address, QWidget* parent)
    : QDialog(parent), m_address(address) {
    setWindowTitle(tr("Options of a Web Page"));
    SiteOptions options;
    options.Load();
    const SiteOptionSet current = options.For(address.toStdString());

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(address, this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("address"));
    layout->addWidget(title);

    auto* form = new QFormLayout();
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("mode"));
    m_mode->addItem(tr("The run's match mode"), QString());
    // These words are both the label and the stored value, so they are not translated.
    for (const char* mode : {"source", "text", "rendered"})
        m_mode->addItem(QLatin1String(mode), QLatin1String(mode));
    // findData() gives -1 for a mode that is not in the box, and max() turns that into 0, the
    // run's match mode.
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(QString::fromStdString(current.mode))));
    form->addRow(tr("&Match mode:"), m_mode);
    m_headers = new QPlainTextEdit(this);
    m_headers->setObjectName(QStringLiteral("headers"));
    m_headers->setPlaceholderText(tr("Accept-Language: de"));
    QStringList headers;
    for (const std::string& header : current.headers)
        headers << QString::fromStdString(header);
    m_headers->setPlainText(headers.join(QLatin1Char('\n')));
    // Tab moves on to the next control instead of putting a tab character into a header.
    m_headers->setTabChangesFocus(true);
    form->addRow(tr("Request &headers\n(one a line):"), m_headers);
    layout->addLayout(form);
    m_login = new QCheckBox(tr("Send the kept &login (the cookies of Log In...)"), this);
    m_login->setObjectName(QStringLiteral("login"));
    m_login->setChecked(current.useLogin);
    layout->addWidget(m_login);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SiteOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SiteOptionsDlg::accept() {
    // The file as it is now, so that what tarvolk-cli set for other addresses meanwhile stays.
    SiteOptions options;
    options.Load();
    const std::string address = m_address.toStdString();
    // Headers are set one by one, so without this a line deleted from the field would stay in the
    // entry. It also means that mode and login must be set again below.
    options.Clear(address);
    std::string problem;
    // The chain stops at the first option refused, so `problem` keeps its text. The changes are
    // only in the local `options` until Save(), and a refusal leaves the file as it was.
    bool ok =
        options.Set(address, SiteOptions::kMode, m_mode->currentData().toString().toStdString(),
                    &problem) &&
        options.Set(address, SiteOptions::kLogin, m_login->isChecked() ? "on" : "off", &problem);
    for (const QString& line : m_headers->toPlainText().split(QLatin1Char('\n'))) {
        // Blank lines are skipped and the others trimmed: "A: 1", an empty line and "  B: 2" give
        // two headers. After a refusal the remaining lines are passed over.
        if (ok && !line.trimmed().isEmpty())
            ok = options.Set(address, SiteOptions::kHeader, line.trimmed().toStdString(), &problem);
    }
    // Only a failed save gets the file name put in front; a refused option shows its own text.
    if (ok && !options.Save(&problem))
        problem = "could not save " + std::string(SiteOptions::kFileName) + ": " + problem;
    else if (ok)
        return QDialog::accept();
    // Reached only on failure, since success has returned above.
    m_problem->setText(QString::fromStdString(problem));
}

// SPDX-License-Identifier: Apache-2.0
#include "ui/PasswordSaver.h"

#include "core/Preferences.h"
#include "mail/KeychainPasswordSource.h"
#include "mail/PasswordSourceChoice.h"

#include <QMessageBox>

namespace {

// smtp.user back as it was, unless the user has since saved another one.
void RestoreUser(const std::string& user, const std::optional<std::string>& userBefore) {
    // The store's answer can come long after Save() returned, so the preferences are loaded anew
    // here and not carried over from the time of the call.
    Preferences preferences;
    preferences.Load();
    if (preferences.GetOr(PreferenceKeys::kSmtpUser, "") != user)
        return;
    // An earlier name that was empty is treated like no entry: the key is removed, not written
    // back blank.
    if (userBefore && !userBefore->empty())
        preferences.Set(PreferenceKeys::kSmtpUser, *userBefore);
    else
        preferences.Remove(PreferenceKeys::kSmtpUser);
    preferences.Save();
}

} // namespace

// The parent is held twice: as QObject parent, which deletes this object along with it, and as a
// QPointer, which turns null when the widget is destroyed.
PasswordSaver::PasswordSaver(QWidget* parent)
    : QObject(parent), m_parent(parent), m_keychain(std::make_unique<KeychainPasswordSource>()) {}

// Defined here, where KeychainPasswordSource is a complete type; the header only forward-declares
// it, and the unique_ptr needs the full type to delete it.
PasswordSaver::~PasswordSaver() = default;

void PasswordSaver::Save(QWidget* parent, const std::string& user, const std::string& server,
                         std::string password, std::optional<std::string> userBefore) {
    auto* saver = new PasswordSaver(parent); // owned by its parent until it deletes itself
    // The callback has its own copies of `user` and `userBefore`, because the references given to
    // Save() may be gone when the store answers.
    saver->m_keychain->Store(
        user, server, password,
        [saver, user, userBefore = std::move(userBefore)](bool ok, const std::string& problem) {
            if (!ok) {
                // The name goes back before the message box opens, since the box blocks here until
                // the user dismisses it.
                RestoreUser(user, userBefore);
                if (saver->m_parent)
                    QMessageBox::warning(saver->m_parent, QStringLiteral("Tarvolk"),
                                         FailureText(user, problem));
            }
            // Deletion waits for the event loop because the callback belongs to a request of
            // m_keychain, which this object owns and would destroy with itself.
            saver->deleteLater();
        });
    std::fill(password.begin(), password.end(), '\0');
}

QString PasswordSaver::FailureText(const std::string& user, const std::string& problem) {
    // Every problem other than kStoreRefused is told as a store that did not answer.
    const QString why = problem == KeychainPasswordSource::kStoreRefused
                            ? QStringLiteral("The desktop's secret store refused to keep it")
                            : QStringLiteral("No secret store answered");
    // The three values go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside the user name is not replaced in turn.
    return QStringLiteral(
               "The password for %1 was not kept: %2. The login is not saved either, so email "
               "alerts do not try it.\n\nStart the desktop's keyring (log in to a desktop "
               "session) and set up the login again in Email Setup, or keep the password in a "
               "file that only you may read (chmod 600) and start Tarvolk with %3 naming that "
               "file (tarvolk-cli: --smtp-password-file FILE).")
        .arg(QString::fromStdString(user), why,
             QString::fromLatin1(PasswordSourceChoice::kPasswordFileVariable));
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// PasswordSaver: puts the login password that the email dialog took into the desktop's secret
// store after the dialog has closed. When the store does not keep it, the login name goes back
// to what it was (half a login would fail at every alert) and the user is told plainly what to
// do. Made on the UI thread with a parent that outlives the dialog; deletes itself once the
// store has answered.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class KeychainPasswordSource;

class PasswordSaver : public QObject {
    Q_OBJECT
public:
    // Starts at once; an empty password removes the stored one. `userBefore` is smtp.user as it
    // was before the dialog saved `user` (nothing: no entry).
    static void Save(QWidget* parent, const std::string& user, const std::string& server,
                     std::string password, std::optional<std::string> userBefore);
    // What the user is told when the store did not keep the password.
    static QString FailureText(const std::string& user, const std::string& problem);

private:
    explicit PasswordSaver(QWidget* parent);
    ~PasswordSaver() override;

    QPointer<QWidget> m_parent;
    std::unique_ptr<KeychainPasswordSource> m_keychain;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// PasswordSaver: puts the login password that the email dialog took into the desktop's secret
// store after the dialog has closed, and tells the user when the store refused it. Made on the
// UI thread with a parent that outlives the dialog; deletes itself once the store has answered.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class KeychainPasswordSource;

class PasswordSaver : public QObject {
    Q_OBJECT
public:
    // Starts at once; an empty password removes the stored one.
    static void Save(QWidget* parent, const std::string& user, const std::string& server,
                     std::string password);

private:
    explicit PasswordSaver(QWidget* parent);
    ~PasswordSaver() override;

    QPointer<QWidget> m_parent;
    std::unique_ptr<KeychainPasswordSource> m_keychain;
};

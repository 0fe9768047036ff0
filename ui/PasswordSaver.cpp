// SPDX-License-Identifier: Apache-2.0
#include "ui/PasswordSaver.h"

#include "mail/KeychainPasswordSource.h"

#include <QMessageBox>

PasswordSaver::PasswordSaver(QWidget* parent)
    : QObject(parent), m_parent(parent), m_keychain(std::make_unique<KeychainPasswordSource>()) {}

PasswordSaver::~PasswordSaver() = default;

void PasswordSaver::Save(QWidget* parent, const std::string& user, const std::string& server,
                         std::string password) {
    auto* saver = new PasswordSaver(parent); // owned by its parent until it deletes itself
    saver->m_keychain->Store(user, server, password, [saver](bool ok, const std::string& problem) {
        if (!ok && saver->m_parent) {
            QMessageBox::warning(
                saver->m_parent, QStringLiteral("Tarvolk"),
                QStringLiteral("The password could not be kept in the desktop's secret store: "
                               "%1\nEmail alerts cannot log in until it is. tarvolk-cli can "
                               "read it from a file instead (--smtp-password-file).")
                    .arg(QString::fromStdString(problem)));
        }
        saver->deleteLater();
    });
    std::fill(password.begin(), password.end(), '\0');
}

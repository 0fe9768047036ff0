// SPDX-License-Identifier: Apache-2.0
#include "mail/KeychainPasswordSource.h"

#include "mail/PasswordSourceChoice.h"

#include <qt6keychain/keychain.h>

namespace {

std::string Problem(QKeychain::Error error, const std::string& text, const std::string& user) {
    switch (error) {
    case QKeychain::EntryNotFound:
        return "the desktop's secret store holds no password for " + user +
               ": type it in Email Setup";
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return "the desktop's secret store refused to give the password (" + text + ")";
    default:
        // No session bus, no keyring running: the usual case on a server. What the bus said
        // ("Failed to execute child process ...") helps no one who reads the entry.
        (void)text;
        return std::string(KeychainPasswordSource::kNoStore) +
               ": start the desktop's keyring, or keep the password in a file (" +
               PasswordSourceChoice::kPasswordFileVariable +
               ", or tarvolk-cli's "
               "--smtp-password-file)";
    }
}

} // namespace

KeychainPasswordSource::KeychainPasswordSource() : m_jobs(std::make_unique<QObject>()) {}

KeychainPasswordSource::~KeychainPasswordSource() {
    // The jobs go with their parent; disconnect first so none reports from its destructor.
    for (QObject* job : m_jobs->children())
        job->disconnect();
}

// The user "alerts" at "mailhost:587" gives "smtp:alerts@mailhost:587". SmtpAlertSender passes the
// server entry with its port, so the same host with another port is another key.
std::string KeychainPasswordSource::KeyFor(const std::string& user, const std::string& server) {
    return "smtp:" + user + "@" + server;
}

void KeychainPasswordSource::Fetch(const std::string& user, const std::string& server, Done done) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), m_jobs.get());
    // The job deletes itself after it has finished, so the raw pointer needs no owner beyond the
    // parent.
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(KeyFor(user, server)));
    // The callback and the user are captured by value, as the arguments may be gone when the job
    // ends.
    QObject::connect(job, &QKeychain::Job::finished, m_jobs.get(),
                     [done = std::move(done), user](QKeychain::Job* finished) {
                         const auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                         if (read->error() == QKeychain::NoError) {
                             done(read->textData().toStdString(), {});
                             return;
                         }
                         done(std::nullopt,
                              Problem(read->error(), read->errorString().toStdString(), user));
                     });
    job->start();
}

void KeychainPasswordSource::Store(const std::string& user, const std::string& server,
                                   const std::string& password, Stored stored) {
    QKeychain::Job* job = nullptr;
    if (password.empty()) {
        job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService), m_jobs.get());
    } else {
        auto* write = new QKeychain::WritePasswordJob(QString::fromLatin1(kService), m_jobs.get());
        write->setTextData(QString::fromStdString(password));
        job = write;
    }
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(KeyFor(user, server)));
    QObject::connect(job, &QKeychain::Job::finished, m_jobs.get(),
                     [stored = std::move(stored), removing = password.empty()](QKeychain::Job* j) {
                         const bool ok = j->error() == QKeychain::NoError ||
                                         (removing && j->error() == QKeychain::EntryNotFound);
                         const bool refused = j->error() == QKeychain::AccessDenied ||
                                              j->error() == QKeychain::AccessDeniedByUser;
                         if (stored)
                             stored(ok, ok        ? std::string()
                                        : refused ? std::string(kStoreRefused)
                                                  : std::string(kNoStore));
                     });
    job->start();
}

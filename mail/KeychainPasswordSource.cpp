// SPDX-License-Identifier: Apache-2.0
#include "KeychainPasswordSource.h"

#include <qt6keychain/keychain.h>

KeychainPasswordSource::KeychainPasswordSource() : m_jobs(std::make_unique<QObject>()) {}

KeychainPasswordSource::~KeychainPasswordSource() {
    // The jobs go with their parent; disconnect first so none reports from its destructor.
    for (QObject* job : m_jobs->children())
        job->disconnect();
}

std::string KeychainPasswordSource::KeyFor(const std::string& user, const std::string& server) {
    return "smtp:" + user + "@" + server;
}

void KeychainPasswordSource::Fetch(const std::string& user, const std::string& server, Done done) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), m_jobs.get());
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(KeyFor(user, server)));
    QObject::connect(
        job, &QKeychain::Job::finished, m_jobs.get(),
        [done = std::move(done), user](QKeychain::Job* finished) {
            const auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
            if (read->error() == QKeychain::NoError) {
                done(read->textData().toStdString(), {});
                return;
            }
            const std::string reason = read->error() == QKeychain::EntryNotFound
                                           ? std::string("no password is stored there for ") + user
                                           : read->errorString().toStdString();
            done(std::nullopt, "the desktop's secret store gave no password (" + reason + ")");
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
                     [stored = std::move(stored), bRemove = password.empty()](QKeychain::Job* j) {
                         const bool ok = j->error() == QKeychain::NoError ||
                                         (bRemove && j->error() == QKeychain::EntryNotFound);
                         if (stored)
                             stored(ok, ok ? std::string() : j->errorString().toStdString());
                     });
    job->start();
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// KeychainPasswordSource: the password in the desktop's secret store (the freedesktop Secret
// Service, through QtKeychain), under the service "tarvolk" and the key "smtp:USER@SERVER".
// Where no secret store answers, a fetch ends with a text that says so; nothing falls back to a
// file. Jobs belong to the source: destroying it ends them without a callback. UI thread.

#include "mail/PasswordSource.h"

#include <QObject>

#include <memory>

class KeychainPasswordSource : public PasswordSource {
public:
    static constexpr const char* kService = "tarvolk";
    static constexpr const char* kNoStore = "no secret store answered";
    static constexpr const char* kStoreRefused = "the desktop's secret store refused it";
    // Done: true, or false and kNoStore or kStoreRefused.
    using Stored = std::function<void(bool ok, std::string problem)>;

    KeychainPasswordSource();
    ~KeychainPasswordSource() override;

    void Fetch(const std::string& user, const std::string& server, Done done) override;
    // Keeps `password` for the login (an empty one removes it).
    void Store(const std::string& user, const std::string& server, const std::string& password,
               Stored stored);

    static std::string KeyFor(const std::string& user, const std::string& server);

private:
    std::unique_ptr<QObject> m_jobs; // parent of the jobs in flight
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// FixedPasswordSource: a password known already, such as the one typed in the email dialog
// for its test button. Holds the only copy.

#include "mail/PasswordSource.h"

#include <utility>

class FixedPasswordSource : public PasswordSource {
public:
    explicit FixedPasswordSource(std::string password) : m_password(std::move(password)) {}
    void Fetch(const std::string& /*user*/, const std::string& /*server*/, Done done) override {
        done(m_password, {});
    }

private:
    std::string m_password;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// PasswordSource: where the SMTP login's password comes from (the desktop's secret store, a
// file readable by its owner only, systemd's credentials, or the password field of the email
// dialog). The password is handed to the caller's callback and kept nowhere else; no source
// writes it to a log. Used on the thread that owns the alert sender.

#include <functional>
#include <optional>
#include <string>

class PasswordSource {
public:
    // Exactly one call: the password, or nothing and a text that says why (to follow "the
    // password ..." in an error entry is not assumed: it is a whole clause, e.g. "the file
    // /x is readable by others than its owner").
    using Done = std::function<void(std::optional<std::string> password, std::string problem)>;

    virtual ~PasswordSource() = default;
    // `user` and `server` name the login. `done` runs on this thread, at once or later from the
    // event loop; never after the source is destroyed.
    virtual void Fetch(const std::string& user, const std::string& server, Done done) = 0;
};

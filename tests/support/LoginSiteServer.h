// SPDX-License-Identifier: Apache-2.0
#pragma once
// A site behind a login on 127.0.0.1: /login serves a form whose POST (user "ada", password
// "lovelace") sets a session cookie and leads to /private; /private, and /api (a 403 instead
// of a redirect), need that cookie and send a page that holds "members stock report"; each
// answer with a valid session also sets the cookie "seen" (or "seen_KEY" for the address
// PATH?KEY) to the number of pages served. Expire()
// ends every session. The session's value is a secret a test looks for in the program's output.

#include "tests/support/LocalServer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>

class LoginSiteServer {
public:
    static constexpr const char* kProtectedText = "members stock report";

    LoginSiteServer() {
        m_server = std::make_unique<LocalServer>([this](httplib::Server& http) {
            http.Get("/login", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("<html><body><form method=\"post\" action=\"/login\">"
                                "<input name=\"user\" id=\"user\">"
                                "<input name=\"password\" id=\"password\" type=\"password\">"
                                "<button id=\"go\" type=\"submit\">Log in</button>"
                                "</form></body></html>",
                                "text/html");
            });
            http.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
                if (req.get_param_value("user") != "ada" ||
                    req.get_param_value("password") != "lovelace") {
                    res.status = 401;
                    res.set_content("wrong password", "text/plain");
                    return;
                }
                res.status = 302;
                res.set_header("Set-Cookie", "session=" + Issue() + "; Path=/; HttpOnly");
                res.set_header("Location", "/private");
            });
            for (const char* path : {"/private", "/api"}) {
                const bool redirect = std::string(path) == "/private";
                http.Get(
                    path, [this, redirect](const httplib::Request& req, httplib::Response& res) {
                        ++m_hits;
                        if (!Valid(req)) {
                            if (redirect) {
                                res.status = 302;
                                res.set_header("Location", "/login?next=/private");
                            } else {
                                res.status = 403;
                            }
                            return;
                        }
                        const std::string name =
                            req.params.empty() ? "seen" : "seen_" + req.params.begin()->first;
                        res.set_header("Set-Cookie",
                                       name + "=" + std::to_string(++m_served) + "; Path=/");
                        res.set_content(std::string("<p>") + kProtectedText + "</p>", "text/html");
                    });
            }
        });
    }

    std::string Url(const std::string& path) const { return m_server->Url(path); }
    // A new valid session, as the login form would give it.
    std::string Issue() {
        std::random_device random;
        const std::string value = "S3ss" + std::to_string(random()) + std::to_string(random());
        std::lock_guard lock(m_mutex);
        m_sessions.insert(value);
        return value;
    }
    void Expire() {
        std::lock_guard lock(m_mutex);
        m_sessions.clear();
    }
    int Hits() const { return m_hits; }

private:
    bool Valid(const httplib::Request& req) {
        const std::string cookies = req.get_header_value("Cookie");
        std::lock_guard lock(m_mutex);
        for (const std::string& session : m_sessions) {
            if (cookies.find("session=" + session) != std::string::npos)
                return true;
        }
        return false;
    }

    std::mutex m_mutex;
    std::set<std::string> m_sessions;
    std::atomic<int> m_hits{0};
    std::atomic<int> m_served{0};
    std::unique_ptr<LocalServer> m_server; // last: its thread ends before the rest goes
};

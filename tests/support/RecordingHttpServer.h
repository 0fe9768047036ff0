// SPDX-License-Identifier: Apache-2.0
#pragma once
// An HTTP server on 127.0.0.1 that records every POST it is sent (path, body, content type,
// authorization) for the alert channel tests. /status/N answers N (with Retry-After: 7 on 429),
// every other path 200; GET /page is a page that holds "stock" and "market".

#include "tests/support/LocalServer.h"

#include <mutex>
#include <string>
#include <vector>

class RecordingHttpServer {
public:
    struct Received {
        std::string path;
        std::string body;
        std::string contentType;
        std::string authorization;
    };

    RecordingHttpServer()
        : m_server([this](httplib::Server& http) {
              http.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
                  {
                      std::lock_guard lock(m_mutex);
                      m_received.push_back({req.path, req.body,
                                            req.get_header_value("Content-Type"),
                                            req.get_header_value("Authorization")});
                  }
                  if (req.path.starts_with("/status/")) {
                      res.status = std::stoi(req.path.substr(8));
                      if (res.status == 429)
                          res.set_header("Retry-After", "7");
                  }
                  res.set_content("ok", "text/plain");
              });
              http.Get("/page", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("<p>Prices on the Stock Market fell</p>\n", "text/html");
              });
          }) {}

    std::vector<Received> Taken() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::size_t Count() { return Taken().size(); }
    int Port() const { return m_server.Port(); }
    // A channel URL of `scheme` for `path` on this server, with `login` ("user:pass@") if given.
    std::string Url(const std::string& scheme, const std::string& path,
                    const std::string& login = {}) const {
        return scheme + "://" + login + "127.0.0.1:" + std::to_string(m_server.Port()) + path;
    }
    std::string Page() const { return m_server.Url("/page"); }

private:
    std::mutex m_mutex;
    std::vector<Received> m_received;
    LocalServer m_server; // last: its thread ends before what the handlers use goes
};

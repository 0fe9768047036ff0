// SPDX-License-Identifier: Apache-2.0
#pragma once
// An HTTP server on 127.0.0.1 at a free port, run on its own thread for the length of a test
// or a suite. Routes are added through Http() before the first request.

#include "tests/support/LoopbackListener.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class LocalServer {
public:
    LocalServer() : LocalServer([](httplib::Server&) {}) {}
    // With the routes set up before the server's thread starts, which orders them before every
    // request for ThreadSanitizer too.
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes)
        : LocalServer([&routes](LocalServer& server) { routes(server.Http()); }) {}
    // The same, for routes that need the server itself (AddStallingRoute).
    explicit LocalServer(const std::function<void(LocalServer&)>& routes) {
        routes(*this);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop that comes before the loop has started would be missed, and the join hang.
        for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        ReleaseStalls();
        m_server.stop();
        m_thread.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& Http() { return m_server; }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // For handlers that must hang: waits until ReleaseStalls or the time is up.
    void Stall(std::chrono::milliseconds longest) {
        std::unique_lock lock(m_stallMutex);
        m_stallCv.wait_for(lock, longest, [this] { return m_bReleased; });
    }
    bool StallsReleased() {
        std::lock_guard lock(m_stallMutex);
        return m_bReleased;
    }
    // A route whose download stalls after its start: `start` (nothing when empty), then nothing
    // more until ReleaseStalls or `longest` has passed. The default type is no text/* one, which
    // the server may compress and so hold back. Added before the server starts (in the routes
    // of the constructor), or, when the requests come from this process only, any time before
    // the first one.
    void AddStallingRoute(const std::string& path, std::string start,
                          std::chrono::milliseconds longest,
                          std::string type = "application/octet-stream; charset=utf-8") {
        m_server.Get(path, [this, start = std::move(start), longest, type = std::move(type)](
                               const httplib::Request&, httplib::Response& res) {
            const auto until = std::chrono::steady_clock::now() + longest;
            res.set_chunked_content_provider(
                type, [this, start, until](size_t offset, httplib::DataSink& sink) {
                    if (offset == 0 && !start.empty()) {
                        sink.write(start.data(), start.size());
                        return true;
                    }
                    Stall(std::chrono::milliseconds(20));
                    return !StallsReleased() && std::chrono::steady_clock::now() < until;
                });
        });
    }
    void ReleaseStalls() {
        {
            std::lock_guard lock(m_stallMutex);
            m_bReleased = true;
        }
        m_stallCv.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_stallMutex;
    std::condition_variable m_stallCv;
    bool m_bReleased = false;
};

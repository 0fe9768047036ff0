// SPDX-License-Identifier: Apache-2.0
#pragma once
// A TCP server on 127.0.0.1 at a free port whose every connection is handed to one function, for
// peers that no well-behaved HTTP server library can play: silence, lies, resets and floods.
// Each connection runs on its own thread; all are told to stop, and joined, on destruction.

#include "tests/support/LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RawHttpServer {
public:
    class Peer {
    public:
        Peer(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}
        // Reads the request up to its empty line; false when the client went away first.
        bool ReadRequest() {
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                if (!Readable(std::chrono::milliseconds(100))) {
                    if (m_stop)
                        return false;
                    continue;
                }
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            return true;
        }
        // False once the client is gone or the server stops.
        bool Send(const std::string& data) {
            std::size_t at = 0;
            while (at < data.size()) {
                if (m_stop)
                    return false;
                const ssize_t n = ::send(m_fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                at += static_cast<std::size_t>(n);
            }
            return true;
        }
        // Waits until the server stops or the client hangs up.
        void Hang() {
            while (!m_stop) {
                if (Readable(std::chrono::milliseconds(50))) {
                    char byte;
                    if (::recv(m_fd, &byte, 1, 0) <= 0)
                        return;
                }
            }
        }
        // Ends the connection with a reset instead of a close.
        void Reset() {
            linger hard{1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }

    private:
        bool Readable(std::chrono::milliseconds wait) {
            pollfd pfd{m_fd, POLLIN, 0};
            return ::poll(&pfd, 1, static_cast<int>(wait.count())) > 0;
        }
        int m_fd;
        const std::atomic<bool>& m_stop;
    };

    explicit RawHttpServer(std::function<void(Peer&)> handler) : m_handler(std::move(handler)) {
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~RawHttpServer() {
        m_stop = true;
        m_listener.Close();
        m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (std::thread& t : m_peers)
            t.join();
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_listener.Port()) + path;
    }

private:
    void Accept() {
        while (!m_stop) {
            const int fd = m_listener.Accept();
            if (fd < 0)
                return;
            std::lock_guard lock(m_mutex);
            m_peers.emplace_back([this, fd] {
                Peer peer(fd, m_stop);
                m_handler(peer);
                ::close(fd);
            });
        }
    }

    std::function<void(Peer&)> m_handler;
    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_peers;
};

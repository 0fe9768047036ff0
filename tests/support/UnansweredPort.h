// SPDX-License-Identifier: Apache-2.0
#pragma once
// A port on 127.0.0.1 where a connection attempt neither succeeds nor is refused, for the tests
// of the connect time-out. POSIX sockets; the object owns them for its lifetime.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// A listener on 127.0.0.1 that never accepts, its queue filled: the kernel then drops every
// further SYN, so a connection attempt neither succeeds nor is refused.
class UnansweredPort {
public:
    UnansweredPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i)
            m_fillers.push_back(Connect(address, 300));
    }
    ~UnansweredPort() {
        for (const int fd : m_fillers)
            if (fd >= 0)
                ::close(fd);
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // True when a further connection attempt hangs, as it should.
    bool Hangs() const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const int fd = Connect(address, 1000);
        if (fd >= 0)
            ::close(fd);
        return m_port != 0 && fd < 0 && m_lastTimedOut;
    }

private:
    // A connected socket, or -1 when the attempt failed or took longer than `ms`.
    int Connect(const sockaddr_in& address, int ms) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        m_lastTimedOut = false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (::poll(&wait, 1, ms) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
        m_lastTimedOut = wait.revents == 0;
        ::close(fd);
        return -1;
    }

    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    mutable bool m_lastTimedOut = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// A minimal SMTP server on 127.0.0.1 for end-to-end runs: it accepts every command, keeps each
// message it is given, and serves one connection after the other on its own thread.

#include "tests/support/LoopbackListener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs a server thread for the object's whole life: the constructor starts Serve, which passes an
// accepted connection to Session, and the destructor stops and joins it. Session fills a list
// guarded by m_mutex, which the test's own thread copies through Messages or waits on in
// WaitForMessages.
class SmtpSink {
public:
    SmtpSink() {
        // Started in the body, when all members exist: m_thread is declared before the mutex, the
        // condition variable and the list, so the initializer list would be too early.
        m_thread = std::thread([this] { Serve(); });
    }
    ~SmtpSink() {
        m_stop = true;
        m_listener.Close();
        m_thread.join();
    }
    int Port() const { return m_listener.Port(); }

    // The DATA of each message received so far.
    std::vector<std::string> Messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds longest) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, longest, [&] { return m_messages.size() >= count; });
    }

private:
    void Serve() {
        while (!m_stop) {
            const int fd = m_listener.Accept();
            if (fd < 0)
                return;
            Session(fd);
            ::close(fd);
        }
    }

    // With MSG_NOSIGNAL, writing to a client that has gone is an ignored error; SIGPIPE would end
    // the test process.
    static void Send(int fd, const std::string& text) {
        (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    void Session(int fd) {
        Send(fd, "220 sink ready\r\n");
        // Kept across reads, since TCP may split a line anywhere: after "QUIT\r" in one read, the
        // command is seen only once "\n" arrives.
        std::string buffer;
        std::string message;
        bool inData = false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        {
                            // Stored before the 250 is sent, so a client that has its answer will
                            // find the message in the list.
                            std::lock_guard lock(m_mutex);
                            m_messages.push_back(message);
                        }
                        m_cv.notify_all();
                        message.clear();
                        Send(fd, "250 queued\r\n");
                    } else {
                        message += line + "\r\n";
                    }
                } else if (line.rfind("DATA", 0) == 0) {
                    inData = true;
                    Send(fd, "354 go ahead\r\n");
                } else if (line == "QUIT") {
                    Send(fd, "221 bye\r\n");
                    return;
                } else {
                    Send(fd, "250 ok\r\n");
                }
            }
        }
    }

    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_messages;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// A peer program (a broker, a mail server, a subscriber) run as a child for the length of a test,
// by a plain fork and exec: QProcess starts children through clone(), which ThreadSanitizer
// cannot follow. Its standard input stays open until EndInput, its standard output is read by
// Out, its standard error goes to /dev/null. The child is ended when the object goes.

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

class ChildProcess {
public:
    // `program` is looked up in PATH unless it holds a '/'.
    ChildProcess(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> texts{program};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_inFd = in[1];
        m_outFd = out[0];
    }
    // SIGTERM first, which timeout(1) hands on to the program it runs; SIGKILL after 5 s.
    ~ChildProcess() {
        if (m_pid > 0 && !Ended()) {
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 500 && !Ended(); ++i)
                ::usleep(10000);
            if (!Ended()) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
        }
        CloseFd(m_inFd);
        CloseFd(m_outFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    // Reads standard output until the child closes it or `longest` has passed.
    std::string Out(std::chrono::milliseconds longest) {
        Read(longest, [] { return false; });
        return m_out;
    }
    // Reads standard output until it holds `text`; false when it closed or the time ran out.
    bool WaitForOut(const std::string& text, std::chrono::milliseconds longest) {
        return Read(longest, [&] { return m_out.find(text) != std::string::npos; });
    }

    // Closes the child's standard input and waits at most `longest` for it to end.
    bool EndInput(std::chrono::milliseconds longest) {
        CloseFd(m_inFd);
        const auto until = std::chrono::steady_clock::now() + longest;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            ::usleep(10000);
        }
        return true;
    }

    // Waits at most `longest` for the child to end: its exit code, or -1 (still running, or
    // ended by a signal).
    int ExitCode(std::chrono::milliseconds longest) {
        const auto until = std::chrono::steady_clock::now() + longest;
        while (!Ended() && std::chrono::steady_clock::now() < until)
            ::usleep(10000);
        return m_reaped && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    // Reads until `done` holds (true), the output closes or `longest` has passed (false).
    template <typename Done> bool Read(std::chrono::milliseconds longest, Done done) {
        const auto until = std::chrono::steady_clock::now() + longest;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd fd{m_outFd, POLLIN, 0};
            if (m_outFd < 0 || left.count() <= 0 ||
                ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(m_outFd, buffer, sizeof buffer);
            if (n <= 0)
                CloseFd(m_outFd);
            else
                m_out.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool Ended() {
        if (m_pid <= 0 || m_reaped)
            return true;
        m_reaped = ::waitpid(m_pid, &m_status, WNOHANG) == m_pid;
        return m_reaped;
    }
    static void CloseFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    int m_inFd = -1;
    int m_outFd = -1;
    std::string m_out;
};

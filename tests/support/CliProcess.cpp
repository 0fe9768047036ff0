// SPDX-License-Identifier: Apache-2.0
#include "tests/support/CliProcess.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its standard output and error on two pipes and gathers what it writes in
// two strings, with no reader thread. The constructor forks and execs; after that the pipes are
// drained only while WaitForStderr or Wait runs, each calling Pump in a loop up to a deadline.
// What either one reads stays in m_out and m_err for later calls.
extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Whole names are compared: an extra "HOME=/tmp" drops the inherited "HOME=/root" but keeps
// "HOMEPAGE=x". Dropping the old entry matters because a lookup may stop at the first of two equal
// names.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
            return x.substr(0, x.find('=')) == name;
        });
        if (!replaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers borrow from `texts`, which must outlive them and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}
} // namespace

std::string CliProcess::Program() {
    return TARVOLK_CLI;
}

CliProcess::CliProcess(const std::vector<std::string>& args,
                       const std::vector<std::string>& environment) {
    std::vector<std::string> argv = {TARVOLK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = MergedEnvironment(environment);
    // Built before the fork: in a child forked from a threaded process, allocating could block on
    // a lock that another thread held.
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);

    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::close(err[0]);
        ::close(err[1]);
        ::execve(argPointers[0], argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now, or its reads would never see the end of the
    // output.
    m_outFd = out[0];
    m_errFd = err[0];
}

CliProcess::~CliProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_outFd >= 0)
        ::close(m_outFd);
    if (m_errFd >= 0)
        ::close(m_errFd);
}

bool CliProcess::Pump(std::chrono::milliseconds longest) {
    // poll skips a negative descriptor and leaves its revents 0, so one closed stream does not
    // disturb the other.
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    if (m_outFd < 0 && m_errFd < 0)
        return false;
    // A timeout also gives true, as the streams are still open; callers check their own deadline.
    if (::poll(fds, 2, static_cast<int>(longest.count())) <= 0)
        return true;
    const std::pair<int*, std::string*> streams[2] = {{&m_outFd, &m_out}, {&m_errFd, &m_err}};
    for (int i = 0; i < 2; ++i) {
        // Any event leads to a read, a hang-up too, so remaining bytes are taken before read
        // returns 0.
        if (fds[i].fd < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            streams[i].second->append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(*streams[i].first);
            *streams[i].first = -1;
        }
    }
    return m_outFd >= 0 || m_errFd >= 0;
}

bool CliProcess::WaitForStderr(const std::string& text, std::chrono::milliseconds longest) {
    const auto until = Clock::now() + longest;
    while (m_err.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0 || !Pump(left))
            return m_err.find(text) != std::string::npos;
    }
    return true;
}

void CliProcess::CloseOut() {
    if (m_outFd >= 0)
        ::close(m_outFd);
    m_outFd = -1;
}

void CliProcess::Signal(int signalNumber) {
    if (m_pid > 0)
        ::kill(m_pid, signalNumber);
}

int CliProcess::Wait(std::chrono::milliseconds longest) {
    const auto until = Clock::now() + longest;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return -1; // the destructor kills it
        if (!Pump(left))
            break;
    }
    // Closed streams do not prove that the child has exited, so its end is polled for under the
    // same deadline.
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
            break;
        if (Clock::now() >= until)
            return -1;
        ::usleep(10000);
    }
    // Once reaped, the pid may be reused; -1 keeps Signal and the destructor off it.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

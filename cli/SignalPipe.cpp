// SPDX-License-Identifier: Apache-2.0
#include "cli/SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries signals out of the asynchronous handler into ordinary code through a non-blocking pipe.
// OnSignal reaches the pipe through this variable, which is -1 while there is none to write to.
// The notifier then runs Drain on the event loop, and Drain hands each byte to m_handler as a
// signal number.
volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void OnSignal(int signalNumber) {
    // write may change errno while the interrupted code is about to read it, so the old value is
    // put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    }
    errno = saved;
}

void Install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

SignalPipe::SignalPipe(Handler handler) : m_handler(std::move(handler)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    g_writeFd = m_writeFd;
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { Drain(); });
    // Installed last, so that the pipe and its notifier exist before OnSignal can run.
    Install(SIGINT, OnSignal);
    Install(SIGTERM, OnSignal);
}

SignalPipe::~SignalPipe() {
    // The default actions return before the pipe is closed, so OnSignal cannot write to a closed
    // or reused descriptor.
    Install(SIGINT, SIG_DFL);
    Install(SIGTERM, SIG_DFL);
    g_writeFd = -1;
    m_notifier.reset();
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

void SignalPipe::Drain() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(m_readFd, bytes, sizeof bytes);
        // An empty pipe gives -1 here instead of blocking the event loop.
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            m_handler(bytes[i]);
    }
}

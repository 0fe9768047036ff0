// SPDX-License-Identifier: Apache-2.0
#pragma once
// Turns SIGINT and SIGTERM into calls on the main thread's event loop: the signal handler only
// writes the signal's number into a pipe, whose reading end a QSocketNotifier watches. One per
// program, created on the main thread after the QCoreApplication.

#include <functional>
#include <memory>

class QSocketNotifier;

class SignalPipe {
public:
    using Handler = std::function<void(int signalNumber)>;

    explicit SignalPipe(Handler handler);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool IsReady() const { return m_notifier != nullptr; }

private:
    void Drain();

    Handler m_handler;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs tarvolk-cli as a child process with its standard output and error captured, so that a
// test can wait for a status line, send it a signal and check how and when it ended.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

class CliProcess {
public:
    // `environment`: NAME=VALUE entries added to (or replacing those of) this process's.
    CliProcess(const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {});
    ~CliProcess();
    // The path the tests start tarvolk-cli by, which it names itself by in its hints.
    static std::string Program();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads output until standard error holds `text`; false when the time ran out first.
    bool WaitForStderr(const std::string& text, std::chrono::milliseconds longest);
    void Signal(int signalNumber);
    // Closes the reading end of its standard output, as a reader that goes away does.
    void CloseOut();
    // Reads to the end and returns the exit status; -1 when it did not end in time (it is then
    // killed) or ended by a signal.
    int Wait(std::chrono::milliseconds longest);

    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }

private:
    // Reads what is there, waiting at most `longest`; false once both streams are closed.
    bool Pump(std::chrono::milliseconds longest);

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
};

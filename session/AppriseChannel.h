// SPDX-License-Identifier: Apache-2.0
#pragma once
// Any scheme the program does not speak itself goes to the `apprise` command, which speaks many
// services. The command is started with an argument list (never a shell), the title and body
// as option values, and the URL in a configuration file readable by its owner only, so that it
// never shows in the process list. Exit status 0 is delivered; an URL apprise cannot read is
// permanent, any other failure temporary. No apprise on the PATH: a permanent failure that
// says so. Main thread only; nothing blocks it.

#include "session/AlertChannel.h"
#include "session/ChannelUrl.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class AppriseChannel : public AlertChannel {
public:
    static constexpr std::chrono::seconds kDeliveryTimeout{60};
    static constexpr std::size_t kBodyLimit = 2000;
    static constexpr const char* kProgram = "apprise";

    explicit AppriseChannel(ChannelUrl url);
    ~AppriseChannel() override;

    std::string Name() const override { return m_url.Masked(); }
    std::string Key() const override { return m_url.Text(); }
    bool ForEscalation() const override { return m_url.ForEscalation(); }
    std::string Quiet() const override { return m_url.Option(ChannelUrl::kQuiet).value_or(""); }
    void Send(const Alert& alert, Done done) override;
    bool IsBusy() const override { return !m_runs.empty(); }
    void Shutdown() override;

    // Tests only: the command to run instead of apprise found on the PATH (empty: the PATH's).
    void SetProgram(const QString& program) { m_program = program; }

private:
    struct Run;

    std::string Head() const;
    DeliveryOutcome Outcome(Run* run, int status, QProcess::ExitStatus how) const;
    // Ends `run` (at most once) and tells its outcome.
    void Finish(Run* run, const DeliveryOutcome& outcome);

    ChannelUrl m_url;
    QString m_program;
    std::vector<std::unique_ptr<Run>> m_runs;
};

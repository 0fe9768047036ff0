// SPDX-License-Identifier: Apache-2.0
#include "session/AppriseChannel.h"

#include "core/Utf8.h"
#include "session/AlertText.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace {

// Delivers each alert by running the apprise command once, with its own process, temporary
// configuration file and timer held together in a Run. Send enters the Run in m_runs and starts
// it; the process's signals or an early failure lead to Finish, which takes the Run out of the
// list and then calls its callback. Outcome turns the exit status and the error output into a
// result. Runs may overlap, and the channel is busy while m_runs holds one. Shutdown ends the runs
// left without calling their callbacks.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// All that one delivery needs until it ends. The configuration file is removed when its
// QTemporaryFile is destroyed, so it has to live as long as the process that reads it.
struct AppriseChannel::Run {
    QProcess process;
    QTemporaryFile config{QDir::tempPath() + QStringLiteral("/tarvolk-apprise-XXXXXX.txt")};
    QTimer timer;
    Done done;
};

AppriseChannel::AppriseChannel(ChannelUrl url) : m_url(std::move(url)) {}

AppriseChannel::~AppriseChannel() {
    Shutdown();
}

std::string AppriseChannel::Head() const {
    return "The alert channel " + Name() + " ";
}

void AppriseChannel::Send(const Alert& alert, Done done) {
    // Looked up at each Send, so an apprise installed while the program runs is found by the next
    // alert.
    const QString program =
        m_program.isEmpty() ? QStandardPaths::findExecutable(QLatin1String(kProgram)) : m_program;
    auto run = std::make_unique<Run>();
    Run* started = run.get();
    run->done = std::move(done);
    // Listed before anything can fail, since Finish ignores a run that is not in m_runs. The
    // zero-delay calls below are bound to the run's timer, so they are dropped if Shutdown
    // destroys the run first.
    m_runs.push_back(std::move(run));
    if (program.isEmpty()) {
        // Told after Send has returned, as every outcome is.
        QTimer::singleShot(0, &started->timer, [this, started] {
            Finish(started, DeliveryOutcome::Failed(DeliveryOutcome::Kind::PermanentFailure,
                                                    Head() + "needs the apprise command, which "
                                                             "is not installed (Debian's "
                                                             "package apprise)."));
        });
        return;
    }
    // QTemporaryFile makes its file readable by its owner only.
    if (!started->config.open() ||
        started->config.write(QByteArray::fromStdString(m_url.Text() + "\n")) < 0 ||
        !started->config.flush()) {
        QTimer::singleShot(0, &started->timer, [this, started] {
            Finish(started, DeliveryOutcome::Failed(DeliveryOutcome::Kind::TemporaryFailure,
                                                    Head() +
                                                        "could not be handed to apprise (no "
                                                        "temporary file)" +
                                                        std::string(DeliveryEntry::kTriedAgain)));
        });
        return;
    }
    started->process.setProgram(program);
    // Each value is joined to its option with "=", so a title or body that begins with "-" is not
    // read as an option of its own.
    started->process.setArguments({
        QStringLiteral("--title=") + FromUtf8(utf8::MakeValid(AlertText::Title(alert))),
        QStringLiteral("--body=") + FromUtf8(AlertText::Excerpt(alert, kBodyLimit)),
        QStringLiteral("--config=") + started->config.fileName(),
    });
    // The child gets an empty input and can neither wait on nor consume the program's own.
    started->process.setStandardInputFile(QProcess::nullDevice());
    started->timer.setSingleShot(true);
    // The timeout only kills the process; the finished signal that follows ends the run, and
    // Outcome recognises the case by the timer no longer being active.
    QObject::connect(&started->timer, &QTimer::timeout, &started->process,
                     [started] { started->process.kill(); });
    QObject::connect(&started->process, &QProcess::finished, &started->process,
                     [this, started](int status, QProcess::ExitStatus how) {
                         Finish(started, Outcome(started, status, how));
                     });
    // QProcess emits no finished signal for a program that failed to start, so the run has to end
    // here. A crash is reported here too but is left to finished, which follows it.
    QObject::connect(&started->process, &QProcess::errorOccurred, &started->process,
                     [this, started](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             Finish(started,
                                    DeliveryOutcome::Failed(DeliveryOutcome::Kind::PermanentFailure,
                                                            Head() + "could not start apprise."));
                     });
    started->timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(kDeliveryTimeout));
    started->process.start();
}

DeliveryOutcome AppriseChannel::Outcome(Run* run, int status, QProcess::ExitStatus how) const {
    if (how == QProcess::NormalExit && status == 0)
        return DeliveryOutcome::Delivered();
    // The single-shot timer is inactive only once it has fired, because Finish stops it after this
    // call. This check comes before the error output is read, as a killed process may have said
    // nothing useful.
    if (!run->timer.isActive())
        return DeliveryOutcome::Failed(DeliveryOutcome::Kind::TemporaryFailure,
                                       Head() + "did not answer apprise in time" +
                                           std::string(DeliveryEntry::kTriedAgain));
    // Scrubbed before it is cut, because apprise may quote parts of the URL and this text goes
    // into the outcome's entry. Trimming drops the final newline, so the search below finds the
    // start of the last line with text.
    std::string said = m_url.Scrub(run->process.readAllStandardError().trimmed().toStdString());
    // Its last line says why, without the log's time stamp.
    if (const std::size_t newline = said.rfind('\n'); newline != std::string::npos)
        said = said.substr(newline + 1);
    // The marker is 11 characters long: "12:00:01 - ERROR - No route" becomes "No route".
    if (const std::size_t error = said.find(" - ERROR - "); error != std::string::npos)
        said = said.substr(error + 11);
    if (said.find("Unparseable URL") != std::string::npos)
        return DeliveryOutcome::Failed(DeliveryOutcome::Kind::PermanentFailure,
                                       Head() + "is a URL apprise cannot read.");
    return DeliveryOutcome::Failed(DeliveryOutcome::Kind::TemporaryFailure,
                                   Head() + "was not reached by apprise" +
                                       (said.empty() ? std::string() : " (" + said + ")") +
                                       std::string(DeliveryEntry::kTriedAgain));
}

// Looks the run up by address, so a second call for a run that has already ended does nothing.
void AppriseChannel::Finish(Run* run, const DeliveryOutcome& outcome) {
    const auto it =
        std::find_if(m_runs.begin(), m_runs.end(),
                     [run](const std::unique_ptr<Run>& each) { return each.get() == run; });
    if (it == m_runs.end())
        return;
    // The run goes once control is back in the event loop, never inside its own signal.
    std::shared_ptr<Run> ended(it->release());
    // Erased before the callback is called, so the callback sees IsBusy without this run and may
    // start another Send.
    m_runs.erase(it);
    ended->timer.stop();
    QTimer::singleShot(0, [ended] {});
    if (ended->done)
        ended->done(outcome);
}

void AppriseChannel::Shutdown() {
    for (const std::unique_ptr<Run>& run : m_runs) {
        // Disconnected first: waitForFinished can emit finished, and Finish would then erase from
        // m_runs while this loop walks it. Each process still running is given up to one second to
        // end after the kill.
        run->process.disconnect();
        run->timer.stop();
        if (run->process.state() != QProcess::NotRunning) {
            run->process.kill();
            run->process.waitForFinished(1000);
        }
    }
    m_runs.clear();
}

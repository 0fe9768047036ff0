// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli: the monitor without windows. It runs the same monitoring session as the window
// program, on the same settings files; match records go to standard output, status lines and
// errors to standard error.

#include "TarvolkVersion.h"
#include "cli/ChannelCommands.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleFrontEnd.h"
#include "cli/HistoryCommand.h"
#include "cli/ListCommands.h"
#include "cli/SignalPipe.h"
#include "cli/Terminal.h"
#include "cli/TerminalText.h"
#include "cli/TestEmailCommand.h"
#include "core/DataDirectory.h"
#include "core/WexDoc.h"
#include "engine/fetch/CurlGlobal.h"
#include "mail/PasswordSourceChoice.h"
#include "mail/SmtpAlertSender.h"
#include "session/MonitorSession.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kExitCannotRun = 1; // an empty list, or no downloads possible
constexpr int kExitBadUsage = 2;
// After the run has halted, the email alerts still under way get this long to finish.
constexpr int kAlertDrainMs = 65000;

void PrintTo(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// --help, --version, the list commands and bad usage: answered without a run.
int Answer(const CommandLine& commandLine) {
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        PrintTo(stdout, TerminalText::EscapeLines(CommandLine::Usage(commandLine.program)));
        return 0;
    case CommandLine::Action::Version:
        PrintTo(stdout, std::string("tarvolk-cli ") + TarvolkVersion::kFull + "\n");
        return 0;
    case CommandLine::Action::Edit:
        if (!commandLine.dataDir.empty())
            DataDirectory::SetOverride(commandLine.dataDir);
        return ListCommands::Run(commandLine.listSteps, commandLine.program, stdout, stderr);
    case CommandLine::Action::History:
        if (!commandLine.dataDir.empty())
            DataDirectory::SetOverride(commandLine.dataDir);
        return HistoryCommand::Run(commandLine.since, stdout, stderr);
    case CommandLine::Action::BadUsage:
    case CommandLine::Action::Run:
        break;
    }
    PrintTo(stderr, "tarvolk-cli: " + TerminalText::Escape(commandLine.problem) + "\nTry '" +
                        TerminalText::Escape(commandLine.program) +
                        " --help' for more information.\n");
    return kExitBadUsage;
}

// One run of the session on the main thread's event loop, until it halts (and its mail has
// gone out) or a signal closes it.
int Monitor(const CommandLine& commandLine, QCoreApplication& app) {
    CWexDoc doc;
    ConsoleFrontEnd console(doc, stdout, stderr, Terminal::IsTerminal(stderr));
    // A list found empty: where it lives and the command that fills it.
    console.SetListHint([&commandLine](SessionFrontEnd::List list) {
        return ListCommands::FirstRunHint(list == SessionFrontEnd::List::WebSites
                                              ? ListRules::Kind::WebSites
                                              : ListRules::Kind::SearchWords,
                                          commandLine.dataDir, commandLine.program);
    });
    MonitorSession session(doc, console);
    session.OnInitialUpdate();
    if (!commandLine.testChannel.empty())
        return ChannelCommands::Test(commandLine.testChannel, stdout, stderr);
    if (commandLine.testEmail)
        return TestEmailCommand::Run(commandLine, session.GetPreferences());
    session.SetSmtpOverrides(commandLine.smtpSecurity, commandLine.smtpUser);
    session.AlertSender().SetPasswordSource(
        PasswordSourceChoice::ForCommandLine(commandLine.smtpPasswordFile));
    console.SetStatusTable(commandLine.status);
    MonitorSession::StartOptions options{commandLine.rate, commandLine.once, commandLine.mode};
    options.rule = commandLine.rule;
    if (commandLine.newOnly)
        options.newOnly = true;
    if (commandLine.notify)
        options.notify = true;
    if (!session.OnSearchStart(options))
        return kExitCannotRun;
    // The status lines of the default mode are the program's own; another mode is told once.
    if (session.RunMode() != MatchMode::Source)
        console.PrintStatus(std::string(" Match mode: ") + MatchModes::Name(session.RunMode()));
    if (session.RunRule() != AlertRule::Once)
        console.PrintStatus(std::string(" Alert rule: ") + AlertRules::Name(session.RunRule()));

    bool halted = false;
    bool giveUpMail = false;
    // Once the run has halted, mail and notifications still on their way are let finish
    // (bounded).
    QTimer drainLimit;
    drainLimit.setSingleShot(true);
    QObject::connect(&drainLimit, &QTimer::timeout, &app, &QCoreApplication::quit);
    const auto quitWhenDrained = [&] {
        if (halted && (giveUpMail || (!session.IsMailing() && !session.IsSendingToChannels())) &&
            !session.IsNotifying())
            app.quit();
    };
    QObject::connect(&session, &MonitorSession::ChannelsSent, &app, quitWhenDrained);
    QObject::connect(&session, &MonitorSession::MailFinished, &app, quitWhenDrained);
    QObject::connect(&session, &MonitorSession::NotificationsSent, &app, quitWhenDrained);
    console.SetHaltedHandler([&] {
        halted = true;
        quitWhenDrained();
        drainLimit.start(kAlertDrainMs);
    });

    // A reader of standard output that went away ends the run as SIGTERM does, with status 1;
    // after the session's call that met it has returned.
    bool outputLost = false;
    console.SetOutputLostHandler([&] {
        outputLost = true;
        QMetaObject::invokeMethod(
            &app,
            [&] {
                session.Shutdown();
                app.quit();
            },
            Qt::QueuedConnection);
    });

    // The first SIGINT is the stop command; the second ends the download in progress at once
    // (its lines are still searched) and gives up mail still on its way; a third, or SIGTERM,
    // closes at once as the window does.
    int interrupts = 0;
    SignalPipe signalPipe([&](int signalNumber) {
        if (signalNumber == SIGINT && ++interrupts <= 2 && !halted) {
            if (interrupts == 1) {
                session.OnSearchStop();
                console.PrintStatus(std::string(" ") + MonitorSession::kStopping +
                                    " (Ctrl+C again stops at once)");
            } else {
                giveUpMail = true;
                session.OnSearchStopNow();
                quitWhenDrained();
            }
            return;
        }
        session.Shutdown();
        app.quit();
    });
    app.exec();
    session.Shutdown();
    return outputLost ? kExitCannotRun : 0;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (commandLine.action != CommandLine::Action::Run) {
        const int status = Answer(commandLine);
        // What went to a reader that went away did not arrive: said, as other tools do.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            PrintTo(stderr, "tarvolk-cli: cannot write to standard output\n");
            return kExitCannotRun;
        }
        return status;
    }

    Terminal::IgnoreBrokenPipe();
    // Before any thread starts; it outlives the session, which joins the worker.
    const CurlGlobal curl;
    if (!curl.IsReady()) {
        PrintTo(stderr, std::string("error: ") + CurlGlobal::kNotReady + "\n");
        return kExitCannotRun;
    }
    QCoreApplication app(argc, argv);
    if (!commandLine.dataDir.empty()) {
        DataDirectory::SetOverride(commandLine.dataDir);
        // A mistyped folder would otherwise read as empty lists.
        if (std::error_code ec; !std::filesystem::is_directory(commandLine.dataDir, ec)) {
            PrintTo(stderr, "tarvolk-cli: the data directory " +
                                TerminalText::Escape(commandLine.dataDir) +
                                " does not exist; the list commands make it (see --help)\n");
            return kExitCannotRun;
        }
    }
    return Monitor(commandLine, app);
}

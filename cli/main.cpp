// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli: the monitor without windows. It loads the settings files as the window program
// does at start-up, prepares the run as the start command does, and runs the same worker;
// match records go to standard output, status lines and errors to standard error.

#include "CommandLine.h"
#include "ConsoleHost.h"
#include "CurlGlobal.h"
#include "DataDirectory.h"
#include "MonitorWorker.h"
#include "SearchStart.h"
#include "SettingsStore.h"
#include "SignalPipe.h"
#include "PasswordSourceChoice.h"
#include "Preferences.h"
#include "SmtpAlertSender.h"
#include "TestEmailCommand.h"
#include "TarvolkVersion.h"
#include "Terminal.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

constexpr int kExitEmptyList = 1;
constexpr int kExitBadUsage = 2;
// After the run has halted, the email alerts still under way get this long to finish.
constexpr int kAlertDrainMs = 65000;

void PrintTo(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        PrintTo(stdout, CommandLine::Usage());
        return 0;
    case CommandLine::Action::Version:
        PrintTo(stdout, std::string("tarvolk-cli ") + TarvolkVersion::kFull + "\n");
        return 0;
    case CommandLine::Action::BadUsage:
        PrintTo(stderr, "tarvolk-cli: " + commandLine.problem +
                            "\nTry 'tarvolk-cli --help' for more information.\n");
        return kExitBadUsage;
    case CommandLine::Action::Run:
        break;
    }

    Terminal::IgnoreBrokenPipe();
    CurlGlobal curl;
    QCoreApplication app(argc, argv);

    if (!commandLine.dataDir.empty())
        DataDirectory::SetOverride(commandLine.dataDir);

    // Start-up, as the window program's: the four files and the email switch.
    LoadWebSites();
    LoadSearchWords();
    LoadSearchRate();
    LoadEmailSettings();
    ApplyEmailSwitchRule();
    Preferences preferences;
    preferences.Load();
    if (commandLine.testEmail)
        return TestEmailCommand::Run(commandLine, preferences);
    const SmtpSettings smtp = PasswordSourceChoice::SettingsForRun(
        preferences, commandLine.smtpSecurity, commandLine.smtpUser);

    // The start command's checks; no dialog can ask for the missing entries here.
    LoadWebSites();
    if (g_webSites.IsEmpty()) {
        PrintTo(stderr, std::string(SearchStart::kNoWebSite) + "\n");
        return kExitEmptyList;
    }
    LoadSearchWords();
    if (g_searchWords.IsEmpty()) {
        PrintTo(stderr, std::string(SearchStart::kNoSearchWord) + "\n");
        return kExitEmptyList;
    }
    SearchStart::LoadRateWithDefault();
    if (commandLine.rate)
        g_searchRate = *commandLine.rate; // this run only: never saved

    ConsoleHost host(stdout, stderr, Terminal::IsTerminal(stderr));
    host.SetStopAfterOneRound(commandLine.once);
    host.Signals().SetSearching(1);
    const SearchStart::RunLists lists = SearchStart::PrepareDocument(host.GetDocument());
    if (const std::string leftOut = SearchStart::LeftOutMessage(lists); !leftOut.empty())
        host.PrintStatus(leftOut);

    // Email alerts go out on this (the main) thread; a failure is printed as an error line.
    SmtpAlertSender sender(host.GetDocument(), host.Signals(),
                           [&host] { host.RequestRedraw(HostView::Errors); });
    sender.SetPasswordSource(PasswordSourceChoice::ForCommandLine(commandLine.smtpPasswordFile));
    host.SetAlertHandler([&sender, &host, &smtp](int recordIndex) {
        sender.OnSendAlert(AlertRequest::FromSettings(host.GetDocument(), recordIndex, smtp));
    });

    MonitorWorker worker;
    // The first SIGINT is the stop command; a second one, or SIGTERM, closes at once as the
    // window does: a download in progress is aborted and the worker is joined.
    int interrupts = 0;
    const auto closeNow = [&] {
        host.BeginClosing();
        host.Signals().SetSearching(0);
        worker.AbortDownload();
        sender.Shutdown();
        app.quit();
    };
    SignalPipe signalPipe([&](int signalNumber) {
        if (signalNumber == SIGINT && ++interrupts == 1)
            host.Signals().SetSearching(0);
        else
            closeNow();
    });
    // Once the run has halted, mail that is still on its way is let finish (bounded).
    QTimer drainLimit;
    drainLimit.setSingleShot(true);
    QObject::connect(&drainLimit, &QTimer::timeout, &app, &QCoreApplication::quit);
    host.SetHaltedHandler([&] {
        if (!sender.IsBusy()) {
            app.quit();
            return;
        }
        QObject::connect(&sender, &SmtpAlertSender::finished, &app, &QCoreApplication::quit);
        drainLimit.start(kAlertDrainMs);
    });

    worker.Start(host);
    app.exec();

    host.BeginClosing();
    host.Signals().SetSearching(0);
    sender.Shutdown();
    worker.Join();
    return 0;
}

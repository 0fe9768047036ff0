// SPDX-License-Identifier: Apache-2.0
#include "cli/TestEmailCommand.h"

#include "cli/EmailCommands.h"
#include "cli/TerminalText.h"
#include "core/SettingsStore.h"
#include "mail/PasswordSourceChoice.h"
#include "mail/SmtpTranscript.h"
#include "mail/TestEmail.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

// Writes each line at once, so the exchange shows as it happens; nothing from outside reaches
// the terminal raw.
void PrintLine(const std::string& prefix, const std::string& text) {
    std::string line = prefix + text;
    // Control characters, TAB included, become '?'. LF stays, so a text of several lines keeps its
    // breaks, with the prefix on the first line only.
    for (char& c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F)
            c = '?';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Marks the direction of each line: "> " for sent, "< " for received, "* " for notes.
struct Printer : SmtpTranscript {
    void OnSmtpSent(const std::string& line) override { PrintLine("> ", line); }
    void OnSmtpReceived(const std::string& line) override { PrintLine("< ", line); }
    void OnSmtpNote(const std::string& text) override { PrintLine("* ", text); }
};

} // namespace

namespace TestEmailCommand {

int Run(const CommandLine& line, const Preferences& preferences) {
    if (const std::string missing = EmailCommands::MissingForTest(line.program); !missing.empty()) {
        const std::string text = "tarvolk-cli: " + TerminalText::EscapeLines(missing) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
    const auto entry = [](int index) { return g_emailSettings.GetAt(index); };
    // Declared before `test`, which is given its address, so that it is destroyed after it.
    Printer printer;
    TestEmail test;
    // Connected before Start, so that a finish during the exchange ends the event loop below.
    QObject::connect(&test, &TestEmail::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    test.Start(entry(EMAIL_SMTP_SERVER), entry(EMAIL_FROM), entry(EMAIL_TO),
               PasswordSourceChoice::SettingsForRun(preferences, line.smtpSecurity, line.smtpUser),
               PasswordSourceChoice::ForCommandLine(line.smtpPasswordFile), &printer);
    // A test that already ended within Start has no finish left to signal, and exec would then
    // wait without end.
    if (test.IsRunning())
        QCoreApplication::exec();
    if (!test.WasSent()) {
        const std::string& verdict = test.Verdict();
        // Only what follows the verdict's first line is printed: "A\nB" prints B, and a verdict of
        // one line prints nothing here.
        const std::size_t advice = verdict.find('\n');
        if (advice != std::string::npos)
            PrintLine("", verdict.substr(advice + 1));
    }
    return test.WasSent() ? 0 : 1;
}

} // namespace TestEmailCommand

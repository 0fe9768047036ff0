// SPDX-License-Identifier: Apache-2.0
#include "cli/CommandLine.h"

#include "core/IsoTime.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

CommandLine Bad(std::string problem) {
    CommandLine line;
    line.action = CommandLine::Action::BadUsage;
    line.problem = std::move(problem);
    return line;
}

// A whole decimal number from 0 to kMaxRate, nothing else.
std::optional<int> ParseRate(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    // The first option that only a monitoring run takes, to tell it from the list commands.
    std::string runOption;
    bool history = false;
    using Op = ListStep::Op;
    const std::pair<std::string_view, Op> listOptions[] = {
        {"--add-site", Op::AddSite},
        {"--remove-site", Op::RemoveSite},
        {"--add-word", Op::AddWord},
        {"--remove-word", Op::RemoveWord},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Options that take a value accept it as the next argument or after '='.
        const auto value = [&](std::string_view name) -> std::optional<std::string> {
            if (arg == name) {
                if (i + 1 >= argc)
                    return std::nullopt;
                return std::string(argv[++i]);
            }
            return std::string(arg.substr(name.size() + 1));
        };
        const auto is = [&](std::string_view name) {
            return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                                   arg[name.size()] == '=');
        };
        if (arg == "--help") {
            line.action = Action::Help;
            return line;
        } else if (arg == "--version") {
            line.action = Action::Version;
            return line;
        } else if (arg == "--list") {
            line.listSteps.push_back({Op::List, {}});
        } else if (const auto* listOption =
                       std::find_if(std::begin(listOptions), std::end(listOptions),
                                    [&](const auto& option) { return is(option.first); });
                   listOption != std::end(listOptions)) {
            const auto text = value(listOption->first);
            if (!text)
                return Bad(
                    std::string(listOption->first) +
                    (listOption->second == Op::AddSite || listOption->second == Op::RemoveSite
                         ? " needs a web address"
                         : " needs a word or phrase"));
            line.listSteps.push_back({listOption->second, *text});
        } else if (arg == "--once" || arg == "--notify" || arg == "--new-only" ||
                   arg == "--status") {
            (arg == "--once"     ? line.once
             : arg == "--notify" ? line.notify
             : arg == "--status" ? line.status
                                 : line.newOnly) = true;
            runOption = runOption.empty() ? std::string(arg) : runOption;
        } else if (arg == "--history") {
            history = true;
        } else if (is("--since")) {
            const auto text = value("--since");
            line.since = text ? IsoTime::Parse(*text) : std::nullopt;
            if (!line.since)
                return Bad("--since takes a date, YYYY-MM-DD, or a date and time, "
                           "YYYY-MM-DDTHH:MM[:SS] (local time unless an offset follows)");
        } else if (is("--data-dir")) {
            const auto dir = value("--data-dir");
            if (!dir || dir->empty())
                return Bad("--data-dir needs a folder");
            line.dataDir = *dir;
        } else if (is("--rate")) {
            const auto text = value("--rate");
            if (!text)
                return Bad("--rate needs a number of seconds");
            const auto rate = ParseRate(*text);
            if (!rate)
                return Bad("--rate takes a whole number of seconds from 0 to " +
                           std::to_string(kMaxRate) + ", not '" + *text + "'");
            line.rate = rate;
            runOption = runOption.empty() ? "--rate" : runOption;
        } else if (is("--mode")) {
            const auto text = value("--mode");
            const auto mode = text ? MatchModes::Parse(*text) : std::nullopt;
            if (!mode)
                return Bad("--mode takes source, text or rendered");
            line.mode = mode;
            runOption = runOption.empty() ? "--mode" : runOption;
        } else if (arg == "--test-email") {
            line.testEmail = true;
            runOption = runOption.empty() ? "--test-email" : runOption;
        } else if (is("--smtp-security")) {
            const auto security = value("--smtp-security");
            if (!security || (*security != "none" && *security != "starttls" && *security != "tls"))
                return Bad("--smtp-security takes none, starttls or tls");
            line.smtpSecurity = *security;
            runOption = runOption.empty() ? "--smtp-security" : runOption;
        } else if (is("--smtp-user")) {
            const auto user = value("--smtp-user");
            if (!user)
                return Bad("--smtp-user needs a login name (an empty one means no login)");
            line.smtpUser = *user;
            runOption = runOption.empty() ? "--smtp-user" : runOption;
        } else if (is("--smtp-password-file")) {
            const auto file = value("--smtp-password-file");
            if (!file || file->empty())
                return Bad("--smtp-password-file needs a file");
            line.smtpPasswordFile = *file;
            runOption = runOption.empty() ? "--smtp-password-file" : runOption;
        } else {
            return Bad("unknown argument '" + std::string(arg) + "'");
        }
    }
    if (line.since && !history)
        return Bad("--since goes with --history");
    if (history && !line.listSteps.empty())
        return Bad("--history and the list commands go in separate calls");
    if (history || !line.listSteps.empty()) {
        if (!runOption.empty())
            return Bad(std::string(history ? "--history prints the history and runs"
                                           : "the list commands change or show the lists and run") +
                       " no monitor; " + runOption + " belongs to a monitoring run");
        line.action = history ? Action::History : Action::Edit;
    }
    return line;
}

std::string CommandLine::Usage() {
    return "Usage: tarvolk-cli [--data-dir DIR] [--once] [--rate SECONDS] [--mode MODE]\n"
           "                   [--notify] [--new-only] [--status]\n"
           "                   [--smtp-security MODE] [--smtp-user NAME]\n"
           "                   [--smtp-password-file FILE] [--test-email] [--help] [--version]\n"
           "       tarvolk-cli [--data-dir DIR] LIST-COMMAND...\n"
           "       tarvolk-cli [--data-dir DIR] --history [--since DATE]\n"
           "\n"
           "Watches the web pages of websites.dat for the words and phrases of words.dat, as the\n"
           "window program does, and writes each new match record to standard output. Status\n"
           "lines and errors go to standard error.\n"
           "\n"
           "  --data-dir DIR    read the settings files from DIR (ahead of TARVOLK_DATA_DIR)\n"
           "  --once            stop once every web site has been checked one time\n"
           "  --rate SECONDS    seconds between two downloads, for this run only (0 to 9999;\n"
           "                    0 gives no pause); nothing is saved\n"
           "  --mode MODE       how pages are read, for this run (over match.mode of\n"
           "                    preferences.conf): source (the page's HTML lines, the default),\n"
           "                    text (the text a reader sees, markup and entities read) or\n"
           "                    rendered (the text a browser shows once the page's scripts\n"
           "                    have run)\n"
           "  --notify          a desktop notification for each new record (D-Bus session bus)\n"
           "  --new-only        alert (mail, notification) only on lines not in the history yet\n"
           "  --status          print each site's status after every round and at the end\n"
           "  --history         print the kept history of records (history.csv), oldest first\n"
           "  --since DATE      with --history: only from DATE (YYYY-MM-DD[THH:MM[:SS]])\n"
           "  --smtp-security MODE  none, starttls or tls: how email alerts reach the server,\n"
           "                    for this run (over smtp.security of preferences.conf)\n"
           "  --smtp-user NAME  log in to the SMTP server as NAME, for this run (empty: none)\n"
           "  --smtp-password-file FILE  the login's password: the first line of FILE, which\n"
           "                    only its owner may read (also TARVOLK_SMTP_PASSWORD_FILE; else\n"
           "                    $CREDENTIALS_DIRECTORY/smtp-password, else the secret store)\n"
           "  --test-email      send one test email through the settings, show the exchange\n"
           "                    as it happens, and exit (0: sent)\n"
           "  --help            show this help and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "List commands change websites.dat and words.dat by the rules of the window program's\n"
           "dialogs (at most 20 sites and 100 words, no entry twice with letter case ignored, an\n"
           "address without http:// or https:// gets http:// in front), in the order given,\n"
           "and save only when every one of them worked; they create the data directory when it\n"
           "is missing, and run no monitor:\n"
           "  --add-site URL       add a web page address\n"
           "  --remove-site URL    remove a web page address (letter case ignored)\n"
           "  --add-word WORD      add a search word or phrase\n"
           "  --remove-word WORD   remove a search word or phrase (letter case ignored)\n"
           "  --list               show the data directory, both lists and the search rate\n"
           "\n"
           "Ctrl+C stops after the current download; a second Ctrl+C ends that download at once\n"
           "(what it read is still searched); a third Ctrl+C or SIGTERM closes at once.\n";
}

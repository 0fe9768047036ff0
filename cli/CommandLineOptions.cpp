// SPDX-License-Identifier: Apache-2.0
// The table of tarvolk-cli's options. A row says what the option takes, its help, and how one
// occurrence sets the CommandLine; the checks between options (which call an option belongs
// to) are CommandLine::Parse's, by each row's `use`.

#include "cli/CliOption.h"
#include "cli/CommandLine.h"
#include "core/IsoTime.h"
#include "core/WordOptions.h"
#include "mail/SmtpSettings.h"

#include <optional>
#include <string_view>

namespace {

using Use = CliOption::Use;
using Values = std::vector<std::string>;
using Op = CommandLine::ListStep::Op;

// A whole decimal number from 0 to kMaxRate, nothing else.
std::optional<int> ParseRate(std::string_view text) {
    // Four digits at most, so the sum below cannot go above 9999 and overflow the int. An empty
    // value is refused here, as the loop would turn it into 0.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Each digit moves the earlier ones up a place: "60" gives 0 * 10 + 6 = 6, then 6 * 10 + 0
        // = 60. Leading zeros are accepted, while a sign, a space or a decimal point ends in the
        // refusal above.
        value = value * 10 + (c - '0');
    }
    return value;
}

// A switch of a monitoring run.
CliOption RunSwitch(std::string name, bool CommandLine::*member, std::string help) {
    // The fields follow the order of CliOption: name, values, use, help, missing, apply. With no
    // values there is nothing that can be missing, so that text stays empty.
    return {std::move(name),
            {},
            Use::Run,
            std::move(help),
            {},
            [member](CommandLine& line, const Values&) {
                // The switch can only be turned on, so giving it twice is the same as giving it
                // once. The empty string returned tells Parse that all went well.
                line.*member = true;
                return std::string();
            }};
}

// Makes the row of a list command with one value. Its `apply` only queues the step, and the order
// of the queue is the order on the command line.
CliOption ListStep(std::string name, std::string value, Op op, std::string help) {
    // Chooses the wording alone. Any op that is not one of these two gets the text about words, so
    // a command with another kind of value needs a row of its own.
    const bool site = op == Op::AddSite || op == Op::RemoveSite;
    // Built before the return below, which moves `name` away.
    std::string missing = "--" + name + (site ? " needs a web address" : " needs a word or phrase");
    return {std::move(name),
            {std::move(value)},
            Use::List,
            std::move(help),
            std::move(missing),
            [op](CommandLine& line, const Values& values) {
                // values[0] exists because Parse passes as many values as the row names. The text
                // is queued as given, even when empty; whether it is a good address or word is not
                // decided here.
                line.listSteps.push_back({op, values[0], {}});
                return std::string();
            }};
}

// The order of the rows is the order of the help, and Find takes the first row with a matching
// name, so a second row of the same name would not be reached.
std::vector<CliOption> MakeTable() {
    // One text for both cases, a missing value and one that cannot be read as a date.
    const std::string sinceProblem =
        "--since takes a date, YYYY-MM-DD, or a date and time, YYYY-MM-DDTHH:MM[:SS] (local time "
        "unless an offset follows)";
    // The help and the problem text both show this number. The lambda below keeps its own copy,
    // since the table outlives this function's locals.
    const std::string maxRate = std::to_string(CommandLine::kMaxRate);
    return {
        {"data-dir",
         {"DIR"},
         Use::Any,
         "read the settings files from DIR (ahead of TARVOLK_DATA_DIR)\n",
         "--data-dir needs a folder",
         [](CommandLine& line, const Values& values) {
             // An empty `dataDir` means that the usual directory is used, so an empty value has to
             // be refused instead of being taken for that silently.
             if (values[0].empty())
                 return std::string("--data-dir needs a folder");
             // A later --data-dir replaces an earlier one, as with the other options that set a
             // single field.
             line.dataDir = values[0];
             return std::string();
         }},
        RunSwitch("once", &CommandLine::once,
                  "stop once every web site has been checked one time\n"),
        {"rate",
         {"SECONDS"},
         Use::Run,
         "seconds between two downloads, for this run only (0 to " + maxRate +
             ";\n0 gives no pause); nothing is saved\n",
         "--rate needs a number of seconds",
         [maxRate](CommandLine& line, const Values& values) {
             // A rate of 0 is a value like the others and differs from no --rate at all, which
             // leaves the optional empty.
             line.rate = ParseRate(values[0]);
             if (!line.rate)
                 return "--rate takes a whole number of seconds from 0 to " + maxRate + ", not '" +
                        values[0] + "'";
             return std::string();
         }},
        {"mode",
         {"MODE"},
         Use::Run,
         "how pages are read, for this run (over match.mode of\n"
         "preferences.conf): source (the page's HTML lines, the default),\n"
         "text (the text a reader sees, markup and entities read) or\n"
         "rendered (the text a browser shows once the page's scripts\n"
         "have run)\n",
         "--mode takes source, text or rendered",
         [](CommandLine& line, const Values& values) {
             // An unknown name leaves the optional empty, and the same test then yields the
             // problem. Parse drops the whole line in that case, so the empty mode does not reach
             // the caller.
             line.mode = MatchModes::Parse(values[0]);
             return line.mode ? std::string()
                              : std::string("--mode takes source, text or rendered");
         }},
        {"rule",
         {"RULE"},
         Use::Run,
         "when a hit becomes a record, for this run (over alerts.rule of\n"
         "preferences.conf): once (a word's first hit on a site in a run,\n"
         "the default), new-lines (each line with the word that the site's\n"
         "last download did not have) or appears (a word found where it was\n"
         "not, and an entry when it is gone)\n",
         "--rule takes once, new-lines or appears",
         [](CommandLine& line, const Values& values) {
             // Handled like --mode: the result is stored first, and an empty one becomes the
             // problem.
             line.rule = AlertRules::Parse(values[0]);
             return line.rule ? std::string()
                              : std::string("--rule takes once, new-lines or appears");
         }},
        RunSwitch("notify", &CommandLine::notify,
                  "a desktop notification for each new record (D-Bus session bus)\n"),
        RunSwitch("new-only", &CommandLine::newOnly,
                  "alert (mail, notification) only on lines not in the history yet\n"),
        RunSwitch("status", &CommandLine::status,
                  "print each site's status after every round and at the end\n"),
        {"history",
         {},
         Use::History,
         "print the kept history of records (history.csv), oldest first\n",
         {},
         [](CommandLine& line, const Values&) {
             // Sets the action directly, unlike the list commands. Parse looks at it after the
             // last option, to refuse a mix with list commands or options of a monitoring run.
             line.action = CommandLine::Action::History;
             return std::string();
         }},
        {"since",
         {"DATE"},
         Use::History,
         "with --history: only from DATE (YYYY-MM-DD[THH:MM[:SS]])\n",
         sinceProblem,
         [sinceProblem](CommandLine& line, const Values& values) {
             // Stored without looking for --history, which may still follow on the command line;
             // Parse checks for it at the end.
             line.since = IsoTime::Parse(values[0]);
             return line.since ? std::string() : sinceProblem;
         }},
        {"smtp-security",
         {"MODE"},
         Use::Run,
         "none, starttls or tls: how email alerts reach the server,\n"
         "for this run (over smtp.security of preferences.conf)\n",
         "--smtp-security takes none, starttls or tls",
         [](CommandLine& line, const Values& values) {
             // The name is parsed only to check it. What is kept is the text itself, so whoever
             // uses the setting has to parse it again.
             if (!SmtpSettings::ParseSecurity(values[0]))
                 return "--smtp-security takes " + std::string(SmtpSettings::kSecurityNames);
             line.smtpSecurity = values[0];
             return std::string();
         }},
        {"smtp-user",
         {"NAME"},
         Use::Run,
         "log in to the SMTP server as NAME, for this run (empty: none)\n",
         "--smtp-user needs a login name (an empty one means no login)",
         [](CommandLine& line, const Values& values) {
             // An empty name is allowed and is kept as a set but empty optional. That is how "log
             // in as nobody" differs from not giving the option, which leaves the preferences in
             // force.
             line.smtpUser = values[0];
             return std::string();
         }},
        {"smtp-password-file",
         {"FILE"},
         Use::Run,
         "the login's password: the first line of FILE, which\n"
         "only its owner may read (also TARVOLK_SMTP_PASSWORD_FILE; else\n"
         "$CREDENTIALS_DIRECTORY/smtp-password, else the secret store)\n",
         "--smtp-password-file needs a file",
         [](CommandLine& line, const Values& values) {
             // An empty `smtpPasswordFile` stands for "not given" and sends the search on to the
             // other places, so an empty value is refused. The file is not opened here.
             if (values[0].empty())
                 return std::string("--smtp-password-file needs a file");
             line.smtpPasswordFile = values[0];
             return std::string();
         }},
        RunSwitch("test-email", &CommandLine::testEmail,
                  "send one test email through the settings, show the exchange\n"
                  "as it happens, and exit (0: sent)\n"),
        {"test-channel",
         {"URL"},
         Use::Run,
         "send one test alert to the channel URL and exit (0: delivered)\n",
         "--test-channel needs a channel URL",
         [](CommandLine& line, const Values& values) {
             // An empty `testChannel` means that no test was asked for, so an empty value is
             // refused. Nothing else about the URL is checked here.
             if (values[0].empty())
                 return std::string("--test-channel needs a channel URL");
             line.testChannel = values[0];
             return std::string();
         }},
        {"help",
         {},
         Use::Any,
         "show this help and exit\n",
         {},
         [](CommandLine& line, const Values&) {
             // Parse returns as soon as it sees this action, so options after --help are not
             // applied and cannot raise a problem of their own.
             line.action = CommandLine::Action::Help;
             return std::string();
         }},
        {"version",
         {},
         Use::Any,
         "show the version and exit\n",
         {},
         [](CommandLine& line, const Values&) {
             // Ends Parse in the same way as --help; when both are given, the first one counts.
             line.action = CommandLine::Action::Version;
             return std::string();
         }},
        ListStep("add-site", "URL", Op::AddSite, "add a web page address\n"),
        ListStep("remove-site", "URL", Op::RemoveSite,
                 "remove a web page address (letter case ignored in the\n"
                 "scheme and host)\n"),
        ListStep("add-word", "WORD", Op::AddWord, "add a search word or phrase\n"),
        ListStep("remove-word", "WORD", Op::RemoveWord,
                 "remove a search word or phrase (letter case ignored)\n"),
        {"list",
         {},
         Use::List,
         "show the data directory, both lists and the search rate\n",
         {},
         [](CommandLine& line, const Values&) {
             // The step carries no text. It keeps its place among the other steps, so it can stand
             // between two changes or be given more than once.
             line.listSteps.push_back({Op::List, {}, {}});
             return std::string();
         }},
        {"site-option",
         {"URL", "KEY=VALUE"},
         Use::List,
         "set an option of one web page address (site-options.conf):\n"
         "mode=source|text|rendered|default, header='Name: value'\n"
         "(header='Name:' removes it), login=on|off\n",
         "--site-option needs a web address and KEY=VALUE",
         [](CommandLine& line, const Values& values) {
             // Only the form is checked: "mode" is refused, while "mode=text" passes, and so does
             // "mode=" or an unknown key. The pair stays in one piece, as a header's value may
             // itself hold a '='.
             if (values[0].empty() || values[1].find('=') == std::string::npos)
                 return std::string("--site-option needs a web address and KEY=VALUE");
             line.listSteps.push_back({Op::SiteOption, values[0], values[1]});
             return std::string();
         }},
        {"word-option",
         {"WORD", "OPTION"},
         Use::List,
         "how the search word WORD is matched: whole (as a whole word\n"
         "only), regex (WORD is a regular expression), exclude (a line\n"
         "holding WORD gives no record for any word) or none\n",
         "--word-option needs a search word and whole, regex, exclude or none",
         [](CommandLine& line, const Values& values) {
             // Checks the name of the option only. Whether the word is in the list is not known
             // here, and an earlier --add-word of the same call may be what adds it.
             if (!WordOptionNames::Parse(values[1]))
                 return std::string("--word-option takes whole, regex, exclude or none, not '") +
                        values[1] + "'";
             line.listSteps.push_back({Op::WordOption, values[0], values[1]});
             return std::string();
         }},
        {"import-cookies",
         {"FILE"},
         Use::List,
         "keep the cookies of FILE (a browser's cookies.txt export) as\n"
         "the kept login (cookies.txt of the data directory)\n",
         "--import-cookies needs a file",
         [](CommandLine& line, const Values& values) {
             // Only an empty name is refused; the file is not read while the command line is
             // parsed.
             if (values[0].empty())
                 return std::string("--import-cookies needs a file");
             line.listSteps.push_back({Op::ImportCookies, values[0], {}});
             return std::string();
         }},
        {"forget-login",
         {"URL"},
         Use::List,
         "remove the kept cookies of the web address's domain\n",
         "--forget-login needs a web address",
         [](CommandLine& line, const Values& values) {
             // An empty address names no domain whose cookies could be removed, so it is refused
             // before a step is queued.
             if (values[0].empty())
                 return std::string("--forget-login needs a web address");
             line.listSteps.push_back({Op::ForgetLogin, values[0], {}});
             return std::string();
         }},
        {"set-email",
         {"SERVER", "FROM", "TO"},
         Use::List,
         "set up email alerts (email.dat) as Setup Email Alerts does:\n"
         "the SMTP server, the FROM and the TO address\n",
         "--set-email needs the SMTP server, the FROM and the TO address",
         [](CommandLine& line, const Values& values) {
             // All three values go into the step's `values` in the order of the row (server, FROM,
             // TO), and `text` and `value` stay empty. What they hold is not checked here.
             line.listSteps.push_back({Op::SetEmail, {}, {}, values});
             return std::string();
         }},
        {"email",
         {"on|off"},
         Use::List,
         "switch email alerts on or off (email.dat)\n",
         "--email takes on or off",
         [](CommandLine& line, const Values& values) {
             // Compared letter by letter, so "On" or "yes" is refused. The word travels in
             // `values`, as with --set-email, and not in `text`.
             if (values[0] != "on" && values[0] != "off")
                 return std::string("--email takes on or off");
             line.listSteps.push_back({Op::EmailSwitch, {}, {}, values});
             return std::string();
         }},
        {"add-channel",
         {"URL"},
         Use::List,
         "add an alert channel (json://, ntfy://, mqtt://, their secure forms\n"
         "ending in s, or any scheme apprise speaks)\n",
         "--add-channel needs a channel URL",
         [](CommandLine& line, const Values& values) {
             // Taken as it is, even when empty. ChannelCommands::Apply checks the URL when the
             // step is carried out, and masks it in what it prints.
             line.listSteps.push_back({Op::AddChannel, values[0], {}});
             return std::string();
         }},
        {"remove-channel",
         {"URL"},
         Use::List,
         "remove an alert channel (its URL, or the form --list-channels shows)\n",
         "--remove-channel needs a channel URL",
         [](CommandLine& line, const Values& values) {
             // The text may be a masked form, which need not be a valid URL, so it can only be
             // judged against the list, in ChannelCommands::Apply.
             line.listSteps.push_back({Op::RemoveChannel, values[0], {}});
             return std::string();
         }},
        {"list-channels",
         {},
         Use::List,
         "show the alert channels, their secrets masked\n",
         {},
         [](CommandLine& line, const Values&) {
             // Like --list, a step without text; it shows the channels as the steps before it left
             // them.
             line.listSteps.push_back({Op::ListChannels, {}, {}});
             return std::string();
         }},
    };
}

} // namespace

// The table is built on the first call and then shared. It is const and is not rebuilt, so the row
// pointers that Find hands out in the parser stay good.
const std::vector<CliOption>& CommandLineOptions() {
    static const std::vector<CliOption> table = MakeTable();
    return table;
}

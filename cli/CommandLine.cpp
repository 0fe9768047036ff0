// SPDX-License-Identifier: Apache-2.0
#include "cli/CommandLine.h"

#include "cli/CliOption.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>
#include <QStringList>

#include <string_view>
#include <utility>

namespace {

using Use = CliOption::Use;

// Each byte of an argument as one character, so that a value comes back from the parser byte
// for byte whatever the locale says (the option names are ASCII).
QString FromBytes(std::string_view bytes) {
    // Latin-1 maps the bytes 0x00 to 0xFF onto U+0000 to U+00FF one to one. A UTF-8 letter of two
    // bytes becomes two characters here and the same two bytes again in ToBytes.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The inverse of FromBytes. It is exact only for text that came from there, since a character
// above U+00FF has no Latin-1 byte.
std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// The values of an option that takes several reach the parser as one, joined by NUL, which no
// argument can hold.
constexpr char16_t kValueSeparator = u'\0';

// Falls back to the plain name when argc is 0 or argv[0] is null or empty, so hints and help have
// a name to show.
std::string ProgramName(int argc, const char* const* argv) {
    return argc > 0 && argv[0] && *argv[0] ? std::string(argv[0]) : std::string("tarvolk-cli");
}

// The name must match exactly, without its dashes. The pointer leads into the static table and
// stays valid as long as the program runs.
const CliOption* Find(std::string_view name) {
    for (const CliOption& option : CommandLineOptions())
        if (option.name == name)
            return &option;
    return nullptr;
}

// The option that "--name" or "--name=value" names, if any.
const CliOption* Named(std::string_view argument) {
    if (argument.size() <= 2 || argument.substr(0, 2) != "--")
        return nullptr;
    // For "--rate=5" the '=' is at 6, so 6 - 2 = 4 characters give "rate". Without a '=' the count
    // is npos - 2, which substr cuts to the rest of the argument.
    return Find(argument.substr(2, argument.find('=') - 2));
}

// The arguments as the parser gets them: an option of several values has them joined into its
// one. Empty, with `problem` set, when such an option lacks some of its values.
QStringList ParserArguments(int argc, const char* const* argv, std::string& problem) {
    // QCommandLineParser takes the first entry for the program's name and skips it, so it has to
    // be there.
    QStringList arguments{FromBytes(ProgramName(argc, argv))};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // No argument of this program starts with "-", so "--" ends nothing here.
        if (argument == "--") {
            problem = "unknown argument '--'";
            return {};
        }
        // Added as it was given for now; an option of several values replaces this entry with its
        // joined form at the end of the loop.
        arguments.append(FromBytes(argument));
        const CliOption* option = Named(argument);
        const bool inlineValue = argument.find('=') != std::string_view::npos;
        // These need no more work: unknown arguments, which the parser will refuse, switches, and
        // a single value already given after '='.
        if (!option || option->values.empty() || (inlineValue && option->values.size() == 1))
            continue;
        // The next argument is this option's value, even when it starts with "--".
        if (option->values.size() == 1) {
            // Stepping i past the value keeps the loop from reading it as an option. When no
            // argument is left nothing is added, and the parser's refusal becomes the option's
            // `missing` text in ParserProblem.
            if (i + 1 < argc)
                arguments.append(FromBytes(argv[++i]));
            continue;
        }
        // The parser splits at the first '=' only, so a '=' within a value survives: --site-option
        // URL mode=text becomes "--site-option=URL", NUL, "mode=text".
        QString joined = QStringLiteral("--") + FromBytes(option->name) + QLatin1Char('=');
        // A value after '=' counts as the first one, so --site-option=URL needs one more argument
        // and --site-option alone needs two.
        const std::size_t wanted = option->values.size() - (inlineValue ? 1 : 0);
        // argc - 1 - i is the number of arguments after this one. It is at least 0 within the
        // loop, so the cast is harmless, and the check keeps the loop below inside argv.
        if (static_cast<std::size_t>(argc - 1 - i) < wanted) {
            problem = option->missing;
            return {};
        }
        if (inlineValue)
            joined += FromBytes(argument.substr(argument.find('=') + 1));
        for (std::size_t n = 0; n < wanted; ++n) {
            // A separator goes before each value except the first, whether that came after '=' or
            // as an argument of its own.
            if (inlineValue || n > 0)
                joined += QChar(kValueSeparator);
            joined += FromBytes(argv[++i]);
        }
        arguments.back() = joined;
    }
    return arguments;
}

// Why the parser refused the arguments, in the program's words.
std::string ParserProblem(const QCommandLineParser& parser, const QStringList& arguments) {
    // The parser reports unknown names without dashes or value. The loop looks for the argument
    // that holds the first of them, to quote it as it was typed.
    const QStringList unknown = parser.unknownOptionNames();
    for (qsizetype i = 1; i < arguments.size() && !unknown.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        // A long option has to match up to its '='. After a single dash the parser reads each
        // letter as an option of its own, so there it is enough that the argument contains the
        // letter.
        const bool names =
            argument.startsWith(QStringLiteral("--"))
                ? argument.mid(2).section(QLatin1Char('='), 0, 0) == unknown[0]
                : argument.startsWith(QLatin1Char('-')) && argument.mid(1).contains(unknown[0]);
        if (names)
            return "unknown argument '" + ToBytes(argument) + "'";
    }
    // An option that takes a value finds none only at the end of the arguments, so the last one is
    // looked at for this.
    const std::string last = ToBytes(arguments.back());
    if (const CliOption* option = Named(last); option && !option->values.empty())
        return option->missing;
    // Next comes a switch that was given a value, such as --once=1, which the parser refuses
    // although it knows the name.
    for (const QString& argument : arguments) {
        const std::string text = ToBytes(argument);
        if (const CliOption* option = Named(text);
            option && option->values.empty() && text.find('=') != std::string::npos)
            return "unknown argument '" + text + "'";
    }
    return ToBytes(parser.errorText());
}

// Gives the form of the synopsis, such as "[--rate SECONDS]" or "[--once]".
std::string SynopsisItem(const CliOption& option) {
    std::string item = "[--" + option.name;
    for (const std::string& value : option.values)
        item += " " + value;
    return item + "]";
}

// An option's help: its name and values, then its text from `column` on.
std::string OptionHelp(const CliOption& option, std::size_t column) {
    std::string head = "  --" + option.name;
    for (const std::string& value : option.values)
        head += " " + value;
    // Pads the head to `column`, but with at least two spaces. With column 20, "  --rate SECONDS"
    // (16) gets 4 spaces; "  --smtp-security MODE" (22) gets 2, and its first help line starts at
    // 24.
    head += std::string(head.size() + 2 > column ? 2 : column - head.size(), ' ');
    std::string text;
    std::size_t start = 0;
    // Only text ended by '\n' is taken, so a help text without a final LF would lose its last
    // line, and an option with an empty help would not show at all.
    for (std::size_t end; (end = option.help.find('\n', start)) != std::string::npos;
         start = end + 1) {
        text += (text.empty() ? head : std::string(column, ' ')) +
                option.help.substr(start, end - start) + "\n";
    }
    return text;
}

} // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    // Starts from a fresh CommandLine, so settings applied before the problem was found are not
    // handed to the caller.
    const auto Bad = [&](std::string why) {
        CommandLine line;
        line.action = Action::BadUsage;
        line.problem = std::move(why);
        line.program = ProgramName(argc, argv);
        return line;
    };
    std::string problem;
    const QStringList arguments = ParserArguments(argc, argv, problem);
    if (!problem.empty())
        return Bad(problem);

    QCommandLineParser parser;
    // The parser learns only names and whether a value follows; a value name that is not empty is
    // what tells it so. The help is written by Usage.
    for (const CliOption& option : CommandLineOptions())
        parser.addOption(
            QCommandLineOption(FromBytes(option.name), QString(),
                               option.values.empty() ? QString() : QStringLiteral("value")));
    // parse() reports failure to the caller, where process() would print the error and end the
    // program itself.
    if (!parser.parse(arguments))
        return Bad(ParserProblem(parser, arguments));
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty())
        return Bad("unknown argument '" + ToBytes(stray.front()) + "'");

    // The options in the order given, each with the value of that occurrence.
    CommandLine line;
    line.program = ProgramName(argc, argv);
    std::string runOption; // the first that only a monitoring run takes
    // optionNames() repeats a name for each occurrence, while values() returns all values of that
    // name. The counter pairs them: for --add-word a --add-word b the first round takes value 0,
    // "a", and the second value 1, "b".
    QHash<QString, qsizetype> occurrences;
    for (const QString& name : parser.optionNames()) {
        // The parser was given names from the table only, so Find has a row for each name that
        // comes back.
        const CliOption& option = *Find(ToBytes(name));
        std::vector<std::string> values;
        if (!option.values.empty()) {
            const QString value = parser.values(name).at(occurrences[name]++);
            // split keeps empty parts, so an empty argument still arrives as an empty value and
            // `apply` gets as many values as the row names.
            for (const QString& part : value.split(QChar(kValueSeparator)))
                values.push_back(ToBytes(part));
        }
        if (std::string why = option.apply(line, values); !why.empty())
            return Bad(std::move(why));
        // The rest is not looked at: "--help --rate x" shows the help, while "--rate x --help" has
        // already failed on the rate.
        if (line.action == Action::Help || line.action == Action::Version)
            return line;
        if (option.use == Use::Run && runOption.empty())
            runOption = "--" + option.name;
    }

    const bool history = line.action == Action::History;
    // The checks between options wait until all are applied, so --since may stand before or after
    // --history.
    if (line.since && !history)
        return Bad("--since goes with --history");
    if (history && !line.listSteps.empty())
        return Bad("--history and the list commands go in separate calls");
    // A row for a list command only adds its step; the action becomes Edit here. Options of
    // Use::Any, such as --data-dir, are not in `runOption` and go with every action.
    if (history || !line.listSteps.empty()) {
        if (!runOption.empty())
            return Bad(std::string(history ? "--history prints the history and runs"
                                           : "the list commands change or show the lists and run") +
                       " no monitor; " + runOption + " belongs to a monitoring run");
        line.action = history ? Action::History : Action::Edit;
    }
    return line;
}

std::string CommandLine::Usage(const std::string& program) {
    const std::string lead = "Usage: " + program;
    // Options line up under the first one, unless the program's path is long.
    const std::size_t column = lead.size() <= 30 ? lead.size() : 7;
    std::string text;
    std::string row = lead;
    for (const CliOption& option : CommandLineOptions()) {
        if (option.use != Use::Any && option.use != Use::Run)
            continue;
        const std::string item = SynopsisItem(option);
        // The second condition keeps an item on a row that holds only the indent, however long it
        // is, as breaking there would only leave an empty row.
        if (row.size() + 1 + item.size() > 80 && row.size() > column) {
            text += row + "\n";
            row = std::string(column, ' ');
        }
        row += " " + item;
    }
    // As wide as "Usage: ", so that the program's name lines up in all three forms of the call.
    const std::string indent(lead.size() - program.size(), ' ');
    text += row + "\n" + indent + program + " [--data-dir DIR] LIST-COMMAND...\n" + indent +
            program + " [--data-dir DIR] --history [--since DATE]\n";
    // The limits and rules in the texts below are written out as words, so a change to them in the
    // code has to be made here as well.
    text += "\n"
            "Watches the web pages of websites.dat for the words and phrases of words.dat, as the\n"
            "window program does, and writes each new match record to standard output. Status\n"
            "lines and errors go to standard error.\n"
            "\n";
    for (const CliOption& option : CommandLineOptions())
        if (option.use != Use::List)
            text += OptionHelp(option, 20);
    text += "\n"
            "List commands change websites.dat and words.dat by the rules of the window program's\n"
            "dialogs (at most 20 sites and 100 words, no entry twice: words with letter case\n"
            "ignored, addresses with it ignored in the scheme and host; an address without\n"
            "http://, https:// or file:// gets http:// in front), in the order given,\n"
            "and save only when every one of them worked; they create the data directory when it\n"
            "is missing, and run no monitor:\n";
    for (const CliOption& option : CommandLineOptions())
        if (option.use == Use::List)
            text += OptionHelp(option, 23);
    text += "\n"
            "Ctrl+C stops after the current download; a second Ctrl+C ends that download at once\n"
            "(what it read is still searched); a third Ctrl+C or SIGTERM closes at once.\n";
    return text;
}

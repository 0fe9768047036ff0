// SPDX-License-Identifier: Apache-2.0
#include "cli/ListCommands.h"

#include "cli/ChannelCommands.h"
#include "cli/EmailCommands.h"
#include "cli/SiteCommands.h"
#include "cli/TerminalText.h"
#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/Limits.h"
#include "core/SettingsStore.h"
#include "core/WordOptions.h"

#include <filesystem>
#include <system_error>

namespace ListCommands {

namespace {

// Addresses and words come from the command line and the files: every line is escaped as the
// monitor's output is, so that none of them can drive the terminal.
void Print(std::FILE* stream, const std::string& raw) {
    // Flushing at once keeps lines for `out` and `err` in the order they were printed when both
    // reach the same terminal.
    const std::string text = TerminalText::EscapeLines(raw);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The argument as a shell reads it back: quoted unless it is plainly safe.
std::string ShellWord(const std::string& text) {
    // Anything outside this set, a space or `~` for instance, brings on the quotes. Empty text is
    // quoted too, as '', since a bare empty word would vanish from the command.
    const bool plain = !text.empty() &&
                       text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-:+=@%,") == std::string::npos;
    if (plain)
        return text;
    // Inside single quotes a shell takes everything literally except the quote itself, so each one
    // closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A word with an option is listed with it, "  sold out (exclude)".
std::string Listing(const WordOptions& wordOptions) {
    std::string text = "Data directory: " + DataDirectory::Path() + "\n";
    // Appends one titled list to `text`. `options` is null for a list whose entries carry no
    // options, and no suffix is then looked up.
    const auto list = [&](const char* title, const char* file, const StringList& entries, int most,
                          const WordOptions* options) {
        text += std::string(title) + " (" + file + "), " + std::to_string(entries.GetCount()) +
                " of at most " + std::to_string(most) + ":\n";
        if (entries.IsEmpty())
            text += "  (none)\n";
        for (const std::string& entry : entries) {
            text += "  " + entry;
            const WordOption option = options ? options->Get(entry) : WordOption::None;
            if (option != WordOption::None)
                text += std::string(" (") + WordOptionNames::Name(option) + ")";
            text += "\n";
        }
    };
    list("Web sites", SettingsFiles::kWebSites, g_webSites, Limits::kMaxSites, nullptr);
    list("Search words and phrases", SettingsFiles::kSearchWords, g_searchWords, Limits::kMaxWords,
         &wordOptions);
    // 0 stands for no saved rate. The default is then shown as the one in use, so that the listing
    // never prints a rate of 0 seconds.
    const int rate = g_searchRate.load();
    text += std::string("Search rate (") + SettingsFiles::kSearchRate + "): ";
    if (rate == 0)
        text += "none saved, " + std::to_string(Limits::kDefaultRate) + " seconds are used\n";
    else
        text += std::to_string(rate) + " seconds\n";
    return text;
}

// The option of a word of the list, named as words.dat holds it (letter case ignored when no
// entry is spelt exactly so).
bool SetWordOption(WordOptions& options, const CommandLine::ListStep& step, std::string& message) {
    const std::optional<WordOption> option = WordOptionNames::Parse(step.value);
    // An exact spelling wins wherever it stands; otherwise the first entry that differs only in
    // letter case is taken. With "Sold Out" and "sold out" in the list, "sold out" finds the
    // second and "SOLD OUT" the first.
    std::optional<std::string> entry;
    for (const std::string& word : g_searchWords) {
        if (word == step.text) {
            entry = word;
            break;
        }
        if (!entry && AsciiCase::Equal(word, step.text))
            entry = word;
    }
    if (!option || !entry) {
        message = step.text + " is not in the search words";
        return false;
    }
    // Stored under the list's spelling, not the typed one, because Listing looks options up by the
    // entries of the list.
    options.Set(*entry, *option);
    message = *entry + ": " + WordOptionNames::Name(*option);
    return true;
}

} // namespace

// Loads everything, lets the steps edit the lists and word options in memory, and saves after the
// loop. A refused step returns before that point: adding one word and then removing another that
// is not in the list writes neither change to the word file.
int Run(const std::vector<CommandLine::ListStep>& steps, const std::string& program, std::FILE* out,
        std::FILE* err) {
    using Op = CommandLine::ListStep::Op;
    const std::string folder = DataDirectory::Path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Print(err, "tarvolk-cli: cannot create the data directory " + folder + ": " + ec.message() +
                       "\n");
        return 1;
    }
    // A list file that breaks the data directory's rules is named, and nothing is changed.
    std::string problem;
    // Each load runs only while `problem` is empty, so the first file with a problem is the one
    // named and a later load cannot replace its message.
    LoadWebSites(&problem);
    if (problem.empty())
        LoadSearchWords(&problem);
    if (problem.empty())
        LoadSearchRate(&problem);
    if (!problem.empty()) {
        Print(err, "tarvolk-cli: " + problem + "\n");
        return 1;
    }

    const ListRules siteRules(ListRules::Kind::WebSites);
    const ListRules wordRules(ListRules::Kind::SearchWords);
    // These flags are set by successful steps and decide which list files are written at the end;
    // a list that no step touched keeps its file as it is.
    bool sitesChanged = false;
    bool wordsChanged = false;
    ChannelCommands channels;
    SiteCommands siteCommands;
    WordOptions wordOptions;
    bool wordOptionsChanged = false;
    if (!wordOptions.Load(&problem)) {
        Print(err, "tarvolk-cli: " + problem + "\n");
        return 1;
    }
    EmailCommands emailCommands(program);
    // What a step of the site or email commands did, or why nothing is saved.
    const auto told = [&](auto& commands, const CommandLine::ListStep& step) {
        std::string message;
        const bool applied = commands.Apply(step, message);
        Print(applied ? out : err,
              applied ? message + "\n" : "tarvolk-cli: " + message + "; nothing was saved\n");
        return applied;
    };
    for (const CommandLine::ListStep& step : steps) {
        if (EmailCommands::Handles(step.op)) {
            if (!told(emailCommands, step))
                return 1;
            continue;
        }
        if (ChannelCommands::Handles(step.op)) {
            if (!channels.Apply(step, out, err))
                return 1;
            continue;
        }
        if (step.op == Op::List) {
            // Shows the lists as the earlier steps left them, before anything is saved: a --list
            // placed ahead of an --add-word does not show that word.
            Print(out, Listing(wordOptions) + siteCommands.Listing());
            continue;
        }
        if (step.op == Op::WordOption) {
            std::string message;
            if (!SetWordOption(wordOptions, step, message)) {
                Print(err, "tarvolk-cli: " + message + "; nothing was saved\n");
                return 1;
            }
            wordOptionsChanged = true;
            Print(out, message + "\n");
            continue;
        }
        if (SiteCommands::Handles(step.op)) {
            if (!told(siteCommands, step))
                return 1;
            continue;
        }
        // The branches above must have taken every other kind of step. What arrives here and is
        // none of AddSite, RemoveSite and AddWord counts as removing a search word, so a new Op
        // needs its own branch before this line.
        const bool sites = step.op == Op::AddSite || step.op == Op::RemoveSite;
        const ListRules& rules = sites ? siteRules : wordRules;
        StringList& list = sites ? g_webSites : g_searchWords;
        const bool add = step.op == Op::AddSite || step.op == Op::AddWord;
        const ListRules::Result result =
            add ? rules.Add(list, step.text) : rules.Delete(list, step.text);
        if (!result.Changed()) {
            std::string why = result.message;
            // An empty entry gets its own wording here, for adding and for removing; the other
            // refusals pass on the message of the rules.
            if (result.outcome == ListRules::Outcome::Empty)
                why = add ? "an empty entry cannot be added" : "no empty entry is in the list";
            Print(err, "tarvolk-cli: " + why + "; nothing was saved\n");
            return 1;
        }
        (sites ? sitesChanged : wordsChanged) = true;
        Print(out, result.message + "\n");
    }

    if (!channels.Save(err))
        return 1;
    // The flag is tested first, so SaveWebSites runs only when a step changed the list.
    if (sitesChanged && !SaveWebSites(&problem)) {
        Print(err, "tarvolk-cli: could not save the web sites to " +
                       DataDirectory::FilePath(SettingsFiles::kWebSites) + " (" + problem + ")\n");
        return 1;
    }
    if (wordsChanged && !SaveSearchWords(&problem)) {
        Print(err, "tarvolk-cli: could not save the search words to " +
                       DataDirectory::FilePath(SettingsFiles::kSearchWords) + " (" + problem +
                       ")\n");
        return 1;
    }
    // A word taken off the list takes its option with it.
    if (wordOptions.KeepOnly(g_searchWords) || wordOptionsChanged) {
        if (!wordOptions.Save(&problem)) {
            Print(err, "tarvolk-cli: could not save the word options to " +
                           DataDirectory::FilePath(WordOptions::kFileName) + " (" + problem +
                           ")\n");
            return 1;
        }
    }
    if (!emailCommands.Save(problem)) {
        Print(err, "tarvolk-cli: " + problem + "\n");
        return 1;
    }
    if (!siteCommands.Save(problem)) {
        Print(err, "tarvolk-cli: " + problem + "\n");
        return 1;
    }
    return 0;
}

// The file comes from the data directory in force, so an override must be set before this is
// called for the path and the command to agree.
std::string FirstRunHint(ListRules::Kind kind, const std::string& dataDirArgument,
                         const std::string& program) {
    const bool sites = kind == ListRules::Kind::WebSites;
    const std::string file =
        DataDirectory::FilePath(sites ? SettingsFiles::kWebSites : SettingsFiles::kSearchWords);
    std::string command = ShellWord(program);
    // Repeated in the command so that it changes the same folder as this run. For the folder
    // "/tmp/my data" the word hint reads: tarvolk-cli --data-dir '/tmp/my data' --add-word 'a word
    // or phrase'.
    if (!dataDirArgument.empty())
        command += " --data-dir " + ShellWord(dataDirArgument);
    command += sites ? " --add-site https://example.org/page" : " --add-word 'a word or phrase'";
    return std::string("The ") + (sites ? "web page addresses" : "search words and phrases") +
           " are read from " + file + ", one a line.\nAdd one with:\n  " + command + "\n";
}

} // namespace ListCommands

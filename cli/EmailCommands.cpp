// SPDX-License-Identifier: Apache-2.0
#include "cli/EmailCommands.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/Limits.h"
#include "core/SettingsStore.h"
#include "mail/EmailAddress.h"

#include <utility>
#include <vector>

namespace {

// Edits the email settings in a working copy: the constructor loads the global settings and copies
// them, Apply checks a step and replaces the copy, and Save puts the copy back in the global and
// stores it. Steps therefore build on one another and reach the global only in Save.
// MissingForTest reads the global itself, so it does not see steps that are still unsaved.
constexpr const char* kOn = "email on";
constexpr const char* kOff = "email off";

std::string SetEmailCommand(const std::string& program) {
    return program + " --set-email SERVER FROM TO";
}

} // namespace

EmailCommands::EmailCommands(std::string program) : m_program(std::move(program)) {
    // A load problem is kept, not reported here. Apply then refuses every step, m_changed stays
    // false, and Save leaves the file that could not be read untouched.
    LoadEmailSettings(&m_loadProblem);
    m_settings = g_emailSettings;
}

bool EmailCommands::Handles(CommandLine::ListStep::Op op) {
    using Op = CommandLine::ListStep::Op;
    return op == Op::SetEmail || op == Op::EmailSwitch;
}

// A list shorter than expected, even an empty one, reads as empty fields.
std::string EmailCommands::Field(int index) const {
    return m_settings.GetCount() > index ? m_settings.GetAt(index) : std::string();
}

bool EmailCommands::Enabled() const {
    return AsciiCase::Equal(Field(EMAIL_SWITCH), kOn);
}

bool EmailCommands::Apply(const CommandLine::ListStep& step, std::string& message) {
    if (!m_loadProblem.empty()) {
        message = "cannot read the email settings: " + m_loadProblem;
        return false;
    }
    // Starting from the current values lets a step change only its own part: the switch keeps the
    // addresses, and new addresses keep the switch.
    std::string server = Field(EMAIL_SMTP_SERVER);
    std::string from = Field(EMAIL_FROM);
    std::string to = Field(EMAIL_TO);
    bool on = Enabled();
    if (step.op == CommandLine::ListStep::Op::SetEmail) {
        server = step.values[0];
        from = step.values[1];
        to = step.values[2];
        const std::pair<const char*, const std::string*> fields[] = {
            {"SMTP server", &server}, {"FROM address", &from}, {"TO address", &to}};
        for (const auto& [name, text] : fields) {
            if (text->find_first_of("\r\n") != std::string::npos) {
                message = std::string("the ") + name + " cannot hold a line break";
                return false;
            }
            // The limit itself is allowed: at 50, a text of size 50 passes and one of 51 is
            // refused.
            if (text->size() > static_cast<std::size_t>(Limits::kMaxEmailFieldLength)) {
                message = std::string("the ") + name + " is longer than " +
                          std::to_string(Limits::kMaxEmailFieldLength) + " characters";
                return false;
            }
        }
    } else {
        on = step.values[0] == "on";
    }
    // As the dialog: empty addresses are fine while alerts stay off; nothing is sent.
    const std::pair<const char*, const std::string*> addresses[] = {{"FROM", &from}, {"TO", &to}};
    // This runs for both kinds of step, so switching alerts on also checks the addresses stored
    // earlier. A non-empty address is checked even while alerts stay off.
    for (const auto& [name, address] : addresses) {
        if (address->empty() && !on)
            continue;
        if (const std::string problem = EmailAddress::Problem(*address); !problem.empty()) {
            message = std::string("the ") + name + " address " + problem +
                      (address->empty() ? "; set it with: " + SetEmailCommand(m_program)
                                        : "; type the plain address only, like "
                                          "name@example.org, without a name, <> or spaces");
            return false;
        }
    }
    // Reached only after every check, so a refused step leaves the result of earlier steps intact.
    // The order must match the EMAIL_ indexes that Field is called with.
    m_settings = StringList{server, from, to, on ? kOn : kOff};
    m_changed = true;
    message = "Email alerts " + std::string(on ? "on" : "off") + ": to " +
              (to.empty() ? "(none)" : to) + " from " + (from.empty() ? "(none)" : from) +
              " through " + (server.empty() ? "(no server)" : server);
    return true;
}

bool EmailCommands::Save(std::string& problem) {
    if (!m_changed)
        return true;
    // The global has to be set first, because SaveEmailSettings is not handed the settings. It
    // keeps the new values even if the save fails.
    g_emailSettings = m_settings;
    if (SaveEmailSettings(&problem))
        return true;
    problem = "could not save the email settings to " +
              DataDirectory::FilePath(SettingsFiles::kEmailSettings) + " (" + problem + ")";
    return false;
}

// Looks only for empty fields, not at the switch or the form of the addresses. Being static, it
// relies on the global having been loaded before.
std::string EmailCommands::MissingForTest(const std::string& program) {
    const auto field = [](int index) {
        return g_emailSettings.GetCount() > index ? g_emailSettings.GetAt(index) : std::string();
    };
    std::vector<std::string> missing;
    const std::pair<int, const char*> needed[] = {
        {EMAIL_SMTP_SERVER, "SMTP server"}, {EMAIL_FROM, "FROM address"}, {EMAIL_TO, "TO address"}};
    for (const auto& [index, name] : needed) {
        if (field(index).empty())
            missing.emplace_back(name);
    }
    if (missing.empty())
        return {};
    std::string names;
    // Three names join as "SMTP server, FROM address and TO address", two with just " and ", and
    // one stands alone.
    for (std::size_t i = 0; i < missing.size(); ++i)
        names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    return "email alerts are not set up: " +
           DataDirectory::FilePath(SettingsFiles::kEmailSettings) + " has no " + names +
           "; set them with: " + SetEmailCommand(program);
}

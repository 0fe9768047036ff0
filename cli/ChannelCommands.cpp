// SPDX-License-Identifier: Apache-2.0
#include "cli/ChannelCommands.h"

#include "session/ChannelUrl.h"
#include "session/TestAlert.h"

#include <QCoreApplication>

#include <optional>

namespace {

// Writes the bytes by length and flushes at once, so that a message is out before a long step such
// as the event loop in Test begins.
void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

// Apply takes every op other than ListChannels and AddChannel for a removal, so a caller has to
// ask here before it passes a step on.
bool ChannelCommands::Handles(CommandLine::ListStep::Op op) {
    using Op = CommandLine::ListStep::Op;
    return op == Op::AddChannel || op == Op::RemoveChannel || op == Op::ListChannels;
}

bool ChannelCommands::Load(std::FILE* err) {
    // The file is read once, by the first step that needs it. Reading it again later would drop
    // the changes that earlier steps made in memory.
    if (m_loaded)
        return true;
    std::string problem;
    if (!m_list.Load(&problem)) {
        Print(err, "tarvolk-cli: could not read the alert channels from " + ChannelList::Path() +
                       " (" + problem + "); nothing was saved\n");
        return false;
    }
    m_loaded = true;
    return true;
}

// Works on the list in memory only, so a --list-channels after an --add-channel in the same call
// shows the new channel before Save has written anything.
bool ChannelCommands::Apply(const CommandLine::ListStep& step, std::FILE* out, std::FILE* err) {
    using Op = CommandLine::ListStep::Op;
    if (!Load(err))
        return false;
    if (step.op == Op::ListChannels) {
        std::string text = "Alert channels (" + std::string(ChannelList::kFileName) + "), " +
                           std::to_string(m_list.Urls().size()) + ":\n";
        if (m_list.Urls().empty())
            text += "  (none)\n";
        for (const std::string& url : m_list.Urls())
            text += "  " + ChannelUrl(url).Masked() + "\n";
        Print(out, text);
        return true;
    }
    // For a removal this may be built from the masked form instead of a real URL. It then serves
    // only to mask the text in the refusal.
    const ChannelUrl url(step.text);
    if (step.op == Op::AddChannel) {
        if (!url.Valid()) {
            Print(err, "tarvolk-cli: " + url.Masked() + " cannot be an alert channel: " +
                           url.Problem() + "; nothing was saved\n");
            return false;
        }
        if (!m_list.Add(step.text)) {
            Print(err, "tarvolk-cli: the alert channel " + url.Masked() +
                           " is in the list already; nothing was saved\n");
            return false;
        }
        m_changed = true;
        Print(out, "Added the alert channel " + url.Masked() + "\n");
        return true;
    }
    // A channel is named by its URL, or by the masked form --list-channels shows when only
    // one channel has it.
    std::optional<std::string> found;
    if (m_list.Contains(step.text)) {
        found = step.text;
    } else {
        // Counts the channels whose masked form is the given text and keeps the first. Two URLs
        // that differ only in a masked part give matches == 2, and the choice is dropped rather
        // than made by list order.
        int matches = 0;
        for (const std::string& listed : m_list.Urls())
            if (ChannelUrl(listed).Masked() == step.text && ++matches == 1)
                found = listed;
        if (matches > 1)
            found.reset();
    }
    if (!found) {
        Print(err, "tarvolk-cli: no alert channel " + url.Masked() +
                       " is in the list; nothing was saved\n");
        return false;
    }
    // `found` holds a copy of the URL, so it can still be named in the message after the list has
    // let go of its entry.
    m_list.Remove(*found);
    m_changed = true;
    Print(out, "Removed the alert channel " + ChannelUrl(*found).Masked() + "\n");
    return true;
}

bool ChannelCommands::Save(std::FILE* err) const {
    std::string problem;
    // Without a successful Add or Remove there is no write, so a call that only lists channels, or
    // that loaded none, leaves the file as it is.
    if (m_changed && !m_list.Save(&problem)) {
        Print(err, "tarvolk-cli: could not save the alert channels to " + ChannelList::Path() +
                       " (" + problem + ")\n");
        return false;
    }
    return true;
}

int ChannelCommands::Test(const std::string& url, std::FILE* out, std::FILE* err) {
    const ChannelUrl parsed(url);
    TestAlert test;
    std::optional<DeliveryOutcome> outcome;
    // The lambda stores the outcome in the local variable and ends the event loop that exec()
    // below runs; without the quit, exec() would go on waiting.
    QObject::connect(&test, &TestAlert::finished, QCoreApplication::instance(),
                     [&outcome](const DeliveryOutcome& ended) {
                         outcome = ended;
                         QCoreApplication::quit();
                     });
    std::string problem;
    if (!test.Start(url, &problem)) {
        Print(err,
              "tarvolk-cli: " + parsed.Masked() + " cannot be an alert channel: " + problem + "\n");
        return 1;
    }
    Print(out, "Sending a test alert to " + parsed.Masked() + "\xe2\x80\xa6\n");
    QCoreApplication::exec();
    // `outcome` is still empty when something other than the finished signal ended the event loop.
    // That counts as not delivered and gets a message of its own.
    if (outcome && outcome->IsDelivered()) {
        Print(out, "Delivered.\n");
        return 0;
    }
    Print(err, "tarvolk-cli: " + (outcome ? outcome->entry : std::string("the test ended")) + "\n");
    return 1;
}

// SPDX-License-Identifier: Apache-2.0
#include "cli/ConsoleFrontEnd.h"

#include "cli/TerminalText.h"
#include "core/Messages.h"
#include "frontend/ProgressText.h"
#include "session/SiteStatusTable.h"

#include <cerrno>
#include <cstring>

// Turns the session's callbacks into terminal text, all of it passing through Write, which flushes
// each call and remembers when m_out is lost. The progress and site status callbacks share state:
// ShowSiteStatus keeps the table and marks it unprinted, and ShowProgress uses both to print the
// table of an unfinished round at a halt. In the same way AskForList notes the list that
// ShowStartRefused later gives a hint for.
ConsoleFrontEnd::ConsoleFrontEnd(CWexDoc& doc, std::FILE* out, std::FILE* err, bool bell)
    : m_doc(doc), m_out(out), m_err(err), m_bBell(bell) {}

void ConsoleFrontEnd::PrintStatus(const std::string& text) {
    Write(m_err, TerminalText::Escape(text) + "\n");
}

void ConsoleFrontEnd::ShowProgress(int code, int lParam) {
    if (code == PROGRESS_COUNTDOWN) {
        // One countdown line per pause, not one a second.
        if (m_bCountdownShown)
            return;
        // Set before the text below is printed, so the first countdown step gives the line and
        // later steps return early until the next check clears the flag.
        m_bCountdownShown = true;
    } else if (code == PROGRESS_CHECKING) {
        m_bCountdownShown = false;
    } else if (code == PROGRESS_HALTED && m_bStatusTable && m_table && !m_bStatusPrinted) {
        // The table of a round cut short comes before the halt line, which stays the last.
        PrintSiteStatus(*m_table);
    }
    if (const auto text = ProgressText::ForCode(code, lParam, m_doc))
        PrintStatus(*text);
}

void ConsoleFrontEnd::ShowNewRecords(const std::vector<std::string>& records) {
    std::string lines;
    for (const std::string& record : records)
        lines += TerminalText::Escape(record) + "\n";
    // The batch goes out in one write, and an empty batch does not touch the stream.
    if (!lines.empty())
        Write(m_out, lines);
}

void ConsoleFrontEnd::ShowNewErrors(const std::vector<std::string>& errors) {
    std::string lines;
    for (const std::string& error : errors)
        lines += "error: " + TerminalText::Escape(error) + "\n";
    if (!lines.empty())
        Write(m_err, lines);
}

void ConsoleFrontEnd::Beep() {
    if (m_bBell)
        Write(m_err, "\a");
}

void ConsoleFrontEnd::ShowSiteStatus(const SiteStatusTable& table, int updated) {
    // Only the address is kept, even with the table switched off, so the table must still exist
    // when a halt prints it. A negative index marks no attempt, so it leaves m_bStatusPrinted
    // alone.
    m_table = &table;
    if (!m_bStatusTable || updated < 0)
        return;
    // With three sites, indexes 0 and 1 leave this false, so a halt at that point prints the
    // table; index 2 prints it at once and sets it back to true.
    m_bStatusPrinted = false;
    // A round is over when the last site has had its attempt.
    if (static_cast<std::size_t>(updated) + 1 == table.Rows().size())
        PrintSiteStatus(table);
}

void ConsoleFrontEnd::PrintSiteStatus(const SiteStatusTable& table) {
    m_bStatusPrinted = true;
    std::string text = " Site status:\n";
    int number = 0;
    for (const SiteStatusTable::Row& row : table.Rows()) {
        text += "  " + std::to_string(++number) + ". " + TerminalText::Escape(row.address) + "\n";
        if (!row.checked) {
            text += "     not checked yet\n";
            continue;
        }
        char took[32];
        // Milliseconds become seconds with two decimals: 1234 gives "1.23".
        std::snprintf(took, sizeof took, "%.2f", static_cast<double>(row.tookMs) / 1000.0);
        // An HTTP status of 0 is shown as "-".
        text += "     last check " + SiteStatusTable::LocalTime(row.lastCheck) + ", took " + took +
                " s, HTTP " + (row.httpStatus ? std::to_string(row.httpStatus) : "-") + ", " +
                std::to_string(row.bytes) + " bytes\n";
        text += "     failures in a row " + std::to_string(row.failuresInRow) + ", last match " +
                SiteStatusTable::LocalTime(row.lastMatch);
        if (row.records > 0)
            text +=
                " (" + std::to_string(row.records) + (row.records == 1 ? " record)" : " records)");
        text += "\n";
        if (!row.lastError.empty())
            text += "     last error " + SiteStatusTable::LocalTime(row.lastErrorAt) + ": " +
                    TerminalText::Escape(row.lastError) + "\n";
    }
    Write(m_err, text);
}

void ConsoleFrontEnd::NotificationsUnavailable(const std::string& why) {
    Write(m_err, "tarvolk-cli: no desktop notifications: " + TerminalText::Escape(why) + "\n");
}

void ConsoleFrontEnd::RunHalted() {
    if (m_haltedHandler)
        m_haltedHandler();
}

bool ConsoleFrontEnd::AskForList(List list) {
    // Nobody to ask here; the refusal that follows says how to fill the list.
    m_emptyList = list;
    return false;
}

void ConsoleFrontEnd::ShowStartRefused(const std::string& message) {
    PrintStatus(message);
    if (m_listHint && m_emptyList)
        Write(m_err, TerminalText::EscapeLines(m_listHint(*m_emptyList)));
}

void ConsoleFrontEnd::ShowNotice(const std::string& message) {
    PrintStatus(message);
}

// A failed write matters only on m_out; on another stream it is ignored, which also ends the
// recursion when the notice below fails. The flush is part of the test because buffered text may
// meet its error only there.
void ConsoleFrontEnd::Write(std::FILE* stream, const std::string& text) {
    if (stream == m_out && m_outputLost)
        return;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    if (written || stream != m_out)
        return;
    // Taken first, since later library calls may change errno.
    const std::string why = std::strerror(errno);
    // Set before the notice and the handler, so anything the handler still sends to m_out is
    // dropped and the handler cannot run twice.
    m_outputLost = true;
    Write(m_err, "tarvolk-cli: cannot write to standard output (" + why + "); stopping\n");
    if (m_outputLostHandler)
        m_outputLostHandler();
}

// SPDX-License-Identifier: Apache-2.0
#include "ConsoleFrontEnd.h"

#include "Messages.h"
#include "ProgressText.h"
#include "TerminalText.h"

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
        m_bCountdownShown = true;
    } else if (code == PROGRESS_CHECKING) {
        m_bCountdownShown = false;
    }
    if (const auto text = ProgressText::ForCode(code, lParam, m_doc))
        PrintStatus(*text);
}

void ConsoleFrontEnd::ShowNewRecords(const std::vector<std::string>& records) {
    std::string lines;
    for (const std::string& record : records)
        lines += TerminalText::Escape(record) + "\n";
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
    if (m_listHint)
        Write(m_err, m_listHint(m_emptyList));
}

void ConsoleFrontEnd::ShowNotice(const std::string& message) {
    PrintStatus(message);
}

void ConsoleFrontEnd::Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

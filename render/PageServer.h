// SPDX-License-Identifier: Apache-2.0
#pragma once
// The page renderer's loop: reads addresses, one a line, from its input, renders each in a
// SettledPage of its own in turn, and writes each answer (RenderProtocol) to its output as soon
// as the page is done, so that one browser serves a whole run. The program ends once its input
// has ended and the pages asked for are answered. Lives on the main thread
// of the helper; owns the page being rendered.

#include "render/SettledPage.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

class PageServer : public QObject {
    Q_OBJECT
public:
    PageServer(int input, int output, const SettledPage::Options& options);
    ~PageServer() override;

    // Writes one answer; false when the output is gone.
    static bool Write(int output, const SettledPage::Outcome& outcome);

private:
    void OnReadable();
    void Next();
    void OnFinished();

    const int m_input;
    const int m_output;
    const SettledPage::Options m_options;
    QSocketNotifier m_readable;
    QByteArray m_pending; // addresses read and not yet rendered
    bool m_inputEnded = false;
    std::unique_ptr<SettledPage> m_page;
};

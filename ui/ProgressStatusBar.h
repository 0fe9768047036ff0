// SPDX-License-Identifier: Apache-2.0
#pragma once
// The frame's status line: the monitoring text in the left two thirds and a progress bar
// (0 to 100) in the last third. Owned by the frame; it owns its label and progress bar.

#include <QStatusBar>

class QLabel;
class QProgressBar;

class CProgressStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CProgressStatusBar(QWidget* parent = nullptr);

    void SetStatusText(const QString& text);
    QString StatusText() const;
    void SetProgress(int percent);
    int Progress() const;

    // The right edge of the text part for a bar of width cx: two thirds, truncated.
    static int TextPartEdge(int cx);

    QLabel* TextPart() const { return m_text; }
    QProgressBar* ProgressBar() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOutParts();

    QLabel* m_text;
    QProgressBar* m_progress;
};

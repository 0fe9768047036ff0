// SPDX-License-Identifier: Apache-2.0
#pragma once
// The frame's splitter of three stacked panes. The upper panes keep their own heights as long as
// they fit, and the last pane takes what remains; when the window is too short, the lowest pane
// shrinks first, down to nothing, then the one above it. Dragging a bar sets the heights kept.

#include <QList>
#include <QSplitter>

class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit PaneSplitter(QWidget* parent);

    // The heights kept for every pane but the last.
    void SetIdealHeights(const QList<int>& heights);
    QList<int> IdealHeights() const { return m_ideal; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Distribute();

    QList<int> m_ideal;
};

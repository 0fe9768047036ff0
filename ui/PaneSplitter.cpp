// SPDX-License-Identifier: Apache-2.0
#include "ui/PaneSplitter.h"

#include <algorithm>
#include <numeric>

// Heights are worked out afresh from the remembered ideals at each resize, while dragging a bar
// overwrites those ideals with the current sizes. QSplitter emits splitterMoved for a drag but not
// for setSizes(), so heights squeezed by a short window never replace the ideals.
PaneSplitter::PaneSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(true);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> now = sizes();
        for (int i = 0; i < m_ideal.size() && i < now.size(); ++i)
            m_ideal[i] = now[i];
    });
}

void PaneSplitter::SetIdealHeights(const QList<int>& heights) {
    m_ideal = heights;
    Distribute();
}

void PaneSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    Distribute();
}

void PaneSplitter::Distribute() {
    const QList<int> now = sizes();
    if (now.isEmpty())
        return;
    // What the panes share once the bars have their room.
    int left = std::accumulate(now.begin(), now.end(), 0);
    QList<int> wanted;
    for (int i = 0; i + 1 < now.size(); ++i) {
        // With ideals 200 and 100 and 250 to share, the panes get 200, 50 and 0. A pane without an
        // ideal gets 0.
        const int height = std::clamp(m_ideal.value(i), 0, left);
        wanted << height;
        left -= height;
    }
    wanted << left;
    if (wanted != now)
        setSizes(wanted);
}

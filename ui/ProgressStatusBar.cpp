// SPDX-License-Identifier: Apache-2.0
#include "ui/ProgressStatusBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>

// Positions a label and a progress bar by hand instead of adding them to QStatusBar's own layout,
// so the constructor and each resize must call LayOutParts(). The text and the position are kept
// nowhere but in these two children, and the getters read them back from there.
CProgressStatusBar::CProgressStatusBar(QWidget* parent)
    : QStatusBar(parent), m_text(new QLabel(this)), m_progress(new QProgressBar(this)) {
    setSizeGripEnabled(false);
    // Addresses and page texts go here: never let them be read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // The children are outside the bar's layout and do not count towards its height, so the
    // minimum is taken from the font.
    setMinimumHeight(fontMetrics().height() + 10);
    LayOutParts();
}

void CProgressStatusBar::SetStatusText(const QString& text) {
    m_text->setText(text);
}

QString CProgressStatusBar::StatusText() const {
    return m_text->text();
}

void CProgressStatusBar::SetProgress(int percent) {
    // QProgressBar ignores a value outside its range, so 120 leaves the old position standing.
    m_progress->setValue(percent);
}

int CProgressStatusBar::Progress() const {
    return m_progress->value();
}

int CProgressStatusBar::TextPartEdge(int cx) {
    return static_cast<int>(cx * 2.0 / 3.0);
}

void CProgressStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    LayOutParts();
}

void CProgressStatusBar::LayOutParts() {
    const int cx = width();
    const int edge = TextPartEdge(cx);
    m_text->setGeometry(0, 0, edge, height());
    // The bar takes the rest, not a computed third, so truncation leaves no gap: a width of 100
    // splits into 66 and 34.
    m_progress->setGeometry(edge, 0, cx - edge, height());
}

// SPDX-License-Identifier: Apache-2.0
#include "ui/LineListView.h"

#include "ui/ResourcePicture.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

// Paints a banner with a column of text lines below it, working in content coordinates that start
// at the banner's top left corner. Refresh measures the lines, fits the scroll ranges to that size
// and asks for a repaint; paintEvent and LineAt use the scroll bar values to convert between
// content and viewport. The subclass supplies LineCount and Line, and no text is cached here.
// After the list changes Refresh has to be called, or the ranges still fit the old list.
CLineListView::CLineListView(const QString& bannerPath, QWidget* parent)
    : QAbstractScrollArea(parent) {
    // A picture that is not there leaves the banner's place blank.
    m_banner = ResourcePicture::Pixmap(bannerPath, QSize(kBannerWidth, kBannerHeight),
                                       devicePixelRatioF());
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(kScrollLineStep);
    verticalScrollBar()->setSingleStep(kScrollLineStep);
    horizontalScrollBar()->setPageStep(kScrollPageStep);
    verticalScrollBar()->setPageStep(kScrollPageStep);
    // Not Refresh(), which would call LineCount(), still pure virtual while this constructor runs.
    // Until the first Refresh() the content is just the banner's size.
    UpdateScrollBars();
}

int CLineListView::LineStep() const {
    const QFontMetrics metrics(font());
    // At least 1, since LineAt divides by it.
    return std::max(1, metrics.height() + metrics.leading());
}

void CLineListView::Refresh() {
    MeasureContent();
    UpdateScrollBars();
    viewport()->update();
}

void CLineListView::MeasureContent() {
    const QFontMetrics metrics(font());
    int width = kBannerWidth;
    int count = 0;
    for (; count < LineCount(); ++count)
        width = std::max(width, metrics.horizontalAdvance(Line(count)));
    // count is now the number of lines measured, so its LineTop is the bottom of the last one: 3
    // lines with a step of 16 give 35 + 48 = 83.
    m_contentSize = QSize(width, LineTop(count));
}

void CLineListView::UpdateScrollBars() {
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The range is only what overhangs the viewport: content 83 high in a view 60 high scrolls
    // from 0 to 23, and in a higher view not at all.
    h->setRange(0, std::max(0, m_contentSize.width() - view.width()));
    v->setRange(0, std::max(0, m_contentSize.height() - view.height()));
}

void CLineListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

int CLineListView::LineAt(const QPoint& viewportPoint) const {
    const int y = viewportPoint.y() + verticalScrollBar()->value();
    if (y < kBannerHeight)
        return -1;
    // With a step of 16, y = 70 gives 35 / 16 = 2, the third line.
    const int index = (y - kBannerHeight) / LineStep();
    return index < LineCount() ? index : -1;
}

QString CLineListView::ToolTipAt(const QPoint& viewportPoint) const {
    const int index = LineAt(viewportPoint);
    if (index < 0)
        return {};
    const QString line = Line(index);
    const int left = horizontalScrollBar()->value();
    const int width = QFontMetrics(font()).horizontalAdvance(line);
    // Once scrolled to the right, even a short line has lost its start, so it gets a tooltip too.
    if (left == 0 && width <= viewport()->width())
        return {};
    return line;
}

bool CLineListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CLineListView::scrollContentsBy(int, int) {
    viewport()->update();
}

void CLineListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    const int left = horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    painter.translate(-left, -top);
    // Moved into content coordinates, to be compared with LineTop.
    const QRect visible = event->rect().translated(left, top);

    if (!m_banner.isNull())
        painter.drawPixmap(0, 0, m_banner);

    painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    const int step = LineStep();
    // The count is read again before every line, so lines added meanwhile are drawn too.
    for (int i = 0; i < LineCount(); ++i) {
        const int y = LineTop(i);
        if (y > visible.bottom())
            break;
        if (y + step < visible.top())
            continue;
        // drawText takes the baseline, hence the ascent added to the line's top.
        painter.drawText(0, y + metrics.ascent(), Line(i));
    }
}

// SPDX-License-Identifier: Apache-2.0
#pragma once
// A pane that draws a 210 by 35 banner and below it one line of text per list entry, black on
// white, scrolling both ways. The scroll area grows with the list and its longest line, so every
// entry can be scrolled into view; a line that runs past the pane's edge shows whole as the
// tooltip of its place. Subclasses say where the lines come from.

#include <QAbstractScrollArea>
#include <QPixmap>

class CLineListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kBannerWidth = 210;
    static constexpr int kBannerHeight = 35;
    static constexpr int kScrollLineStep = 50;
    // Page Up, Page Down and a click beside the slider move this far, however big the pane.
    static constexpr int kScrollPageStep = 500;

    CLineListView(const QString& bannerPath, QWidget* parent);

    // Repaints the list from the document and fits the scroll area to it.
    void Refresh();

    // Size of everything the pane can show: the banner and all lines.
    QSize ContentSize() const { return m_contentSize; }
    // Distance between two lines: the font's height plus its leading.
    int LineStep() const;
    // Top of line `index` in content coordinates.
    int LineTop(int index) const { return kBannerHeight + index * LineStep(); }
    bool HasBanner() const { return !m_banner.isNull(); }
    // The line at a point of the viewport, or -1 where there is none.
    int LineAt(const QPoint& viewportPoint) const;
    // The tooltip at a point of the viewport: the whole line there when it does not fit in the
    // pane as it is scrolled now, else empty.
    QString ToolTipAt(const QPoint& viewportPoint) const;

protected:
    virtual int LineCount() const = 0;
    virtual QString Line(int index) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void MeasureContent();
    void UpdateScrollBars();

    QPixmap m_banner;
    QSize m_contentSize{kBannerWidth, kBannerHeight};
};

/*
 * Lays out and paints what surrounds the curves of a plot: the white data area with its frame and
 * ticks, the axis titles, a status line and a legend that wraps into rows. PlotLegendRows gives
 * the row count that PlotArea needs, and the drawing functions then work from the resulting
 * rectangle. No state is kept between calls. LegendRowStarts alone decides the wrapping, so
 * measuring and drawing agree as long as the painter has the default font.
 */
#include "plot_axes.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <vector>

namespace {

// Pixels around the data area. The y labels end 8 pixels left of it, which leaves them 54;
// PlotArea raises the top margin by a text height for each legend row after the first.
constexpr int kLeftMargin = 62;
constexpr int kRightMargin = 16;
constexpr int kTopMargin = 40;
constexpr int kBottomMargin = 42;
constexpr int kTickLength = 5;
constexpr int kMinorTickLength = 3;

} // namespace

// The legend's entries by row: the index of each row's first entry.
std::vector<size_t> LegendRowStarts(const QFontMetrics& metrics,
                                    std::span<const LegendEntry> entries, int spacing, int width) {
    std::vector<size_t> starts;
    int x = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int entryWidth = 22 + metrics.horizontalAdvance(QString::fromLatin1(entries[i].text));
        // x is 0 only at a row's start, so an entry wider than the whole width still gets a row.
        // With width 200, spacing 10 and entries of 90, 90 and 60 pixels, the second fits (100 +
        // 90), the third does not (200 + 60), and the rows start at 0 and 2.
        if (starts.empty() || (x > 0 && x + entryWidth > width)) {
            starts.push_back(i);
            x = 0;
        }
        x += entryWidth + spacing;
    }
    return starts;
}

QRect PlotArea(QSize size, int legendRows) {
    const int top = kTopMargin + std::max(legendRows - 1, 0) * QFontMetrics(QFont()).height();
    return {kLeftMargin, top, std::max(size.width() - kLeftMargin - kRightMargin, 2),
            std::max(size.height() - top - kBottomMargin, 2)};
}

int PlotLegendRows(std::span<const LegendEntry> entries, int spacing, int width) {
    // The width must be the one PlotArea leaves, or DrawPlotLegend would wrap into another number
    // of rows. Without entries the count is still 1.
    return std::max<int>(1, int(LegendRowStarts(QFontMetrics(QFont()), entries, spacing,
                                                width - kLeftMargin - kRightMargin)
                                    .size()));
}

void DrawPlotFrame(QPainter& painter, const ChartMapping& map, const QString& xTitle,
                   const QString& yTitle) {
    const QRect& area = map.area;
    painter.fillRect(area, Qt::white);
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(QPen(Qt::black, 0));
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const auto height = [&](const QString&) { return metrics.height(); };
    for (const ScaleTick& tick : ScaleTicks(map.x, area.width(), width, 12)) {
        const int x = qRound(map.PixelX(tick.value));
        const int length = tick.label.isEmpty() ? kMinorTickLength : kTickLength;
        // QRect::bottom() is the last pixel row inside the area, so the tick starts one below it.
        painter.drawLine(x, area.bottom() + 1, x, area.bottom() + length);
        if (!tick.label.isEmpty()) {
            painter.drawText(QRect(x - 40, area.bottom() + kTickLength + 1, 80, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, tick.label);
        }
    }
    for (const ScaleTick& tick : ScaleTicks(map.y, area.height(), height, 6)) {
        const int y = qRound(map.PixelY(tick.value));
        const int length = tick.label.isEmpty() ? kMinorTickLength : kTickLength;
        painter.drawLine(area.left() - length, y, area.left() - 1, y);
        if (!tick.label.isEmpty()) {
            painter.drawText(
                QRect(0, y - metrics.height() / 2, area.left() - kTickLength - 3, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, tick.label);
        }
    }
    // drawRect() reaches one pixel past the given width and height; the adjustment keeps the frame
    // on the area's own edge pixels.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(area.left(), area.bottom() + kTickLength + metrics.height() + 2,
                           area.width(), metrics.height()),
                     Qt::AlignHCenter, xTitle);
    painter.save();
    // After the quarter turn the text runs upwards and x = 0 is the area's middle, hence the box
    // from minus half the height. Without the restore, later drawing would be turned too.
    painter.translate(2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, yTitle);
    painter.restore();
}

void DrawPlotStatus(QPainter& painter, const QRect& area, const QString& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(area.left(), area.top() - metrics.height() - 2, area.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignBottom, metrics.elidedText(text, Qt::ElideRight, area.width()));
}

QSize PlotMinimumSize(const QFontMetrics& metrics, std::span<const LegendEntry> entries,
                      int spacing, int areaHeight) {
    int width = 0;
    for (const LegendEntry& entry : entries) {
        width = std::max(width, 22 + metrics.horizontalAdvance(QString::fromLatin1(entry.text)));
    }
    // Starting from the widest entry keeps each entry whole. The loop ends because a wide enough
    // row holds them all.
    while (LegendRowStarts(metrics, entries, spacing, width).size() > 2) {
        width += 4;
    }
    // Two legend rows and the status line above the area.
    const int top = std::max(kTopMargin + metrics.height(), 3 * metrics.height() + 6);
    return {kLeftMargin + width + kRightMargin, top + areaHeight + kBottomMargin};
}

void DrawPlotLegend(QPainter& painter, const QRect& area, std::span<const LegendEntry> entries,
                    int spacing) {
    const QFontMetrics metrics = painter.fontMetrics();
    const std::vector<size_t> starts = LegendRowStarts(metrics, entries, spacing, area.width());
    for (size_t row = 0; row < starts.size(); ++row) {
        // The last row ends 2 pixels above the status line and earlier rows stack upwards. With a
        // text height of 15, the area's top at 55 and two rows, they start at 6 and 21.
        const int y =
            area.top() - 2 * metrics.height() - 4 - int(starts.size() - 1 - row) * metrics.height();
        const size_t end = row + 1 < starts.size() ? starts[row + 1] : entries.size();
        int x = area.left();
        for (size_t i = starts[row]; i < end; ++i) {
            const LegendEntry& entry = entries[i];
            painter.setPen(QPen(QColor(entry.colour), 2, entry.style));
            painter.drawLine(x, y + metrics.height() / 2, x + 18, y + metrics.height() / 2);
            painter.setPen(Qt::black);
            const QString text = QString::fromLatin1(entry.text);
            painter.drawText(x + 22, y + metrics.ascent(), text);
            x += 22 + metrics.horizontalAdvance(text) + spacing;
        }
    }
}

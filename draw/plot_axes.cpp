/*
 * Lays out and paints the fixed parts of a chart around a data rectangle with constant margins.
 * DrawPlotFrame takes that rectangle from the ChartMapping, which also turns tick values into
 * pixels, while the status and the legend are placed upward from its top edge. The frame fills the
 * rectangle white, so curves have to be painted after it.
 */
#include "plot_axes.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kLeftMargin = 62;
constexpr int kRightMargin = 16;
constexpr int kTopMargin = 40;
constexpr int kBottomMargin = 42;
constexpr int kTickLength = 5;
constexpr int kMinorTickLength = 3;

} // namespace

QRect PlotArea(QSize size) {
    // A 400 x 300 view gives an area of 322 x 218 at (62, 40). A view smaller than its margins
    // still gets 2 x 2 pixels, so the size is never zero or negative.
    return {kLeftMargin, kTopMargin, std::max(size.width() - kLeftMargin - kRightMargin, 2),
            std::max(size.height() - kTopMargin - kBottomMargin, 2)};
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
        // QRect::bottom() is the last row inside the area, so the tick starts one row lower and
        // stays off the data.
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
    // A one-pixel pen makes drawRect cover one pixel more than the rectangle each way; the shrink
    // keeps the frame inside the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(area.left(), area.bottom() + kTickLength + metrics.height() + 2,
                           area.width(), metrics.height()),
                     Qt::AlignHCenter, xTitle);
    painter.save();
    // After the turn x runs up the screen and y to the right, so a box centred on x = 0 centres
    // the title on the area's height.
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
        Qt::AlignLeft | Qt::AlignBottom, text);
}

void DrawPlotLegend(QPainter& painter, const QRect& area,
                    std::initializer_list<LegendEntry> entries, int spacing) {
    const QFontMetrics metrics = painter.fontMetrics();
    // With the 40-pixel top margin this row fits for text up to 18 pixels high: 40 - 2 * 18 - 4 =
    // 0.
    const int y = area.top() - 2 * metrics.height() - 4;
    int x = area.left();
    for (const LegendEntry& entry : entries) {
        painter.setPen(QPen(QColor(entry.colour), 2, entry.style));
        painter.drawLine(x, y + metrics.height() / 2, x + 18, y + metrics.height() / 2);
        painter.setPen(Qt::black);
        const QString text = QString::fromLatin1(entry.text);
        painter.drawText(x + 22, y + metrics.ascent(), text);
        x += 22 + metrics.horizontalAdvance(text) + spacing;
    }
}

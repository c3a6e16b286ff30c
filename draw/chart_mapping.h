#pragma once
// Where data lands on the chart, and which values its scales label.
//
// Pixel coordinates name pixels: (50, 20) is the top-left pixel of the data area of a chart with
// those margins. A range's low end maps onto the first pixel column (or the bottom row), its high
// end onto the last column (or the top row); the frame line runs along these outermost pixels.

#include "trace/chart_contents.h"

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QString>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

struct ChartMapping {
    QRect area;        // the data area, in widget pixels
    rsn::ScaleRange x; // data range shown across it, low at the left
    rsn::ScaleRange y; // data range shown up it, low at the bottom

    // NaN when the range is empty (RangeLow == RangeHigh) or not finite. Inline: a repaint
    // maps every item.
    double PixelX(double dataX) const { return Linear(dataX, x, area.left(), area.right()); }
    double PixelY(double dataY) const { return Linear(dataY, y, area.bottom(), area.top()); }
    QPointF Map(double dataX, double dataY) const { return {PixelX(dataX), PixelY(dataY)}; }

    bool InDataArea(QPoint pixel) const { return area.contains(pixel); }

    // The part of the line from a to b (pixels) that lies in the data area; empty when none of
    // it does or an end is not a finite point. Works for ends any distance outside the area.
    std::optional<QLineF> Clip(QPointF a, QPointF b) const {
        if (Inside(a) && Inside(b)) {
            return QLineF(a, b); // as most lines are
        }
        return ClipOutside(a, b);
    }

private:
    // The pixel for `value` when `range` runs from pixel `from` to pixel `to`.
    static double Linear(double value, const rsn::ScaleRange& range, int from, int to) {
        const double span = range.RangeHigh - range.RangeLow;
        if (!std::isfinite(span) || span == 0.0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return from + (value - range.RangeLow) / span * (to - from);
    }
    // Within the data area's pixels (false for NaN).
    bool Inside(QPointF p) const {
        return p.x() >= area.left() && p.x() <= area.right() && p.y() >= area.top() &&
               p.y() <= area.bottom();
    }
    std::optional<QLineF> ClipOutside(QPointF a, QPointF b) const;
};

struct ScaleTick {
    double value;
    QString label; // empty for a minor tick
};

// The ticks of a scale showing `range` over `pixels` pixels: labelled ticks at the multiples of
// the smallest 1-2-5 step whose labels, each `extent(label)` pixels long along the axis, keep at
// least `gap` pixels apart (judged by the first and the last label, the widest where all figures
// are equally wide); unlabelled minor ticks halfway between them where those are at least
// 4 pixels apart. Ordered by value. Empty for an empty or non-finite range.
std::vector<ScaleTick> ScaleTicks(const rsn::ScaleRange& range, int pixels,
                                  const std::function<int(const QString&)>& extent, int gap);

// A scale label: fixed-point with as many decimals as the step needs, a true minus sign, and no
// "-0".
QString TickLabel(double value, double step);

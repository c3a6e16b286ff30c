/*
 * Draws firing rate against current from an FiContents that it only reads. FiMapping turns the
 * contents and the size into one pixel mapping, and DrawFi passes that mapping to the frame, the
 * marks and the curves, painting from back to front: ground and frame first, then what is clipped
 * inside the frame, then status and legend with the clip lifted. The number of legend rows helps
 * set the plot area, so the mapping, the legend drawing and the minimum size must all use the same
 * Legend entries and spacing.
 */
#include "fi_view.h"

#include "plot_axes.h"

#include <QPainter>
#include <array>

#include <algorithm>
#include <cmath>

using rsn::dynamics::FiPoint;

namespace {

void DrawRates(QPainter& painter, const ChartMapping& map, const std::vector<FiPoint>& points,
               QRgb colour, double width, double (FiPoint::*rate)(double) const) {
    // A call through a member pointer cannot fall back on a default argument, so the loop below
    // passes the rate's argument explicitly.
    painter.setPen(QPen(QColor(colour), width));
    QPointF previous;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF at = map.Map(points[i].current, (points[i].*rate)(1));
        if (i > 0) {
            if (const auto line = map.Clip(previous, at)) {
                painter.drawLine(*line);
            }
        }
        // Moves on even when the segment was clipped away, so the next one starts from its true
        // neighbour. A point that is not finite loses the segments on both sides of it, as Clip
        // returns nothing for them.
        previous = at;
    }
}

void DrawMark(QPainter& painter, const ChartMapping& map, double current, QRgb colour,
              Qt::PenStyle style, int width) {
    if (!std::isfinite(current)) {
        return;
    }
    painter.setPen(QPen(QColor(colour), width, style));
    // The ends sit at the bottom and top of the rate axis, so the mark spans the full height. A
    // current beyond the left or right end puts both of them past the same edge and draws nothing.
    if (const auto line =
            map.Clip(map.Map(current, map.y.RangeLow), map.Map(current, map.y.RangeHigh))) {
        painter.drawLine(*line);
    }
}

} // namespace

namespace {

std::array<LegendEntry, 5> Legend(const char* restLossName) {
    return {{{fi_colours::kInitial, Qt::SolidLine, "initial (1st interval)"},
             {fi_colours::kAdapted, Qt::SolidLine, "adapted (last interval)"},
             {fi_colours::kSlider, Qt::SolidLine, "slider"},
             {fi_colours::kSaddleNode, Qt::DashLine, restLossName},
             {fi_colours::kOnset, Qt::DotLine, "first firing"}}};
}
constexpr int kLegendSpacing = 12;

} // namespace

// Leaves at least 5 % of headroom, then rounds up to a step: a highest rate of 47 gives 49.35 and
// so 50, while 60 gives 63 and so 80. A negative live rate, meaning no dot, cannot lower the top
// because the search starts at 0.
double FiRateTop(const FiContents& contents) {
    double top = 0;
    for (const FiPoint& point : contents.points) {
        top = std::max(top, point.InitialRateHz());
    }
    top = std::max(top, contents.liveRateHz);
    const double step = top <= 50 ? 5 : 20;
    return top <= 0 ? 100 : std::ceil(top * 1.05 / step) * step;
}

// The default currents 0 to 70 give an axis from -0.7 to 70.7. If both currents are equal the
// padding is 0 too and the range is empty, so Map yields NaN and no curve or mark appears.
ChartMapping FiMapping(const FiContents& contents, QSize size) {
    // A little room beyond each end, so that marks at the ends clear the frame.
    const double pad = (contents.currentHigh - contents.currentLow) / 100;
    const std::array<LegendEntry, 5> legend = Legend(contents.restLossName);
    return {PlotArea(size, PlotLegendRows(legend, kLegendSpacing, size.width())),
            {contents.currentLow - pad, contents.currentHigh + pad},
            {0, FiRateTop(contents)}};
}

void DrawFi(QPainter& painter, const FiContents& contents, QSize size) {
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0xf0, 0xf0, 0xf0));
    const ChartMapping map = FiMapping(contents, size);
    DrawPlotFrame(painter, map, QStringLiteral("I (pA)"), QStringLiteral("rate (Hz)"));
    const double onset = rsn::dynamics::LowestFiringCurrent(contents.points);
    painter.save();
    // The frame line runs along the area's outermost pixels, so the clip stops one pixel inside
    // it.
    painter.setClipRect(map.area.adjusted(1, 1, -1, -1));
    DrawMark(painter, map, contents.saddleNodeCurrent, fi_colours::kSaddleNode, Qt::DashLine, 1);
    DrawMark(painter, map, onset, fi_colours::kOnset, Qt::DotLine, 1);
    // The initial rate wider, under the adapted one: where adaptation is slight they nearly meet.
    DrawRates(painter, map, contents.points, fi_colours::kInitial, 4, &FiPoint::InitialRateHz);
    DrawRates(painter, map, contents.points, fi_colours::kAdapted, 1.5, &FiPoint::AdaptedRateHz);
    // Drawn after the curves so that they cannot hide it; the live dot then goes on top, at the
    // same current.
    DrawMark(painter, map, contents.sliderCurrent, fi_colours::kSlider, Qt::SolidLine, 1);
    if (contents.liveRateHz >= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(fi_colours::kLive));
        painter.drawEllipse(map.Map(contents.sliderCurrent, contents.liveRateHz), 4.5, 4.5);
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();

    QString status;
    // Without points the onset has no meaning for the reader, so the status shows progress
    // instead: 0.42 reads as 42 %, and a negative value drops the figure.
    if (contents.points.empty()) {
        status =
            contents.progress >= 0
                ? QStringLiteral("Computing the curve: %1 %").arg(qRound(contents.progress * 100))
                : QStringLiteral("Computing the curve");
    } else {
        // Each arg call fills the lowest-numbered place still open, so the calls must stay in the
        // order of the places.
        status = QStringLiteral("%1 %2 pA, first firing %3 pA, slider %4 pA")
                     .arg(QString::fromLatin1(contents.restLossName))
                     .arg(contents.saddleNodeCurrent, 0, 'f', 2)
                     .arg(onset, 0, 'f', 2)
                     .arg(contents.sliderCurrent, 0, 'f', 2);
    }
    DrawPlotStatus(painter, map.area, status);
    const std::array<LegendEntry, 5> legend = Legend(contents.restLossName);
    DrawPlotLegend(painter, map.area, legend, kLegendSpacing);
}

QSize FiMinimumSize(const QFontMetrics& metrics) {
    // The longer of the two ways rest is lost.
    const std::array<LegendEntry, 5> legend = Legend("Andronov-Hopf");
    return PlotMinimumSize(metrics, legend, kLegendSpacing, 160);
}

/*
 * Draws the plane of v (across) and u (up) for a neuron model in two layers. The backdrop holds
 * the direction field, cut-off and reset lines, nullclines, equilibria and legend; the state layer
 * holds the trail and the current point. The backdrop fills the whole size, so it has to come
 * first, while the state layer clears nothing and can go over a backdrop already painted. Each
 * layer works out its own mapping through PhasePlaneMapping, so they line up only when given the
 * same range and size.
 */
#include "phase_plane_view.h"

#include "plot_axes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace rsn::dynamics;

namespace {

// The mapping, the minimum size and the drawing all use these entries, so a longer name or another
// entry can change the plot area as well as the legend.
constexpr LegendEntry kLegend[] = {{phase_plane_colours::kVNullcline, Qt::SolidLine, "v-nullcline"},
                                   {phase_plane_colours::kUNullcline, Qt::SolidLine, "u-nullcline"},
                                   {phase_plane_colours::kTrail, Qt::SolidLine, "trail"},
                                   {phase_plane_colours::kResetJump, Qt::DashLine, "reset"}};
constexpr int kLegendSpacing = 14;

} // namespace

namespace {

constexpr int kFieldColumns = 18;
constexpr int kFieldRows = 12;
// The full length of an arrow's shaft, half of it on each side of its grid point.
constexpr double kArrowPixels = 14;

void DrawLine(QPainter& painter, const ChartMapping& map, QPointF a, QPointF b) {
    if (const auto line = map.Clip(a, b)) {
        painter.drawLine(*line);
    }
}

// u = curve(v) sampled at every pixel column, drawn where it passes through the area; not joined
// across `breakAt` (where a switching nullcline jumps).
template <typename Curve>
void DrawCurve(QPainter& painter, const ChartMapping& map, QRgb colour, const Curve& curve,
               double breakAt = std::nan("")) {
    painter.setPen(QPen(QColor(colour), 2));
    const QRect& area = map.area;
    const double vSpan = map.x.RangeHigh - map.x.RangeLow;
    QPointF previous;
    double previousV = 0;
    // Runs one sample past the last pixel column: with a width of 401, column 400 is the high end
    // of the range and column 401 lies just beyond it, where Clip cuts the last segment. The max
    // in the divisor keeps a one-pixel area from dividing by zero.
    for (int column = 0; column <= area.width(); ++column) {
        const double v = map.x.RangeLow + vSpan * column / std::max(area.width() - 1, 1);
        const QPointF point = map.Map(v, curve(v));
        // A sample exactly at breakAt counts as left of the jump. With a break at -40, samples at
        // -40.1 and -39.9 are not joined. The default NaN makes both comparisons false, so the
        // curve stays whole.
        if (column > 0 && !(previousV <= breakAt && v > breakAt)) {
            DrawLine(painter, map, previous, point);
        }
        previous = point;
        previousV = v;
    }
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to) {
    painter.drawLine(from, to);
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    // Too short to carry a head, and a zero length would spoil the division below.
    if (length < 1) {
        return;
    }
    // The barbs run 4 pixels back and 2.5 to each side: an arrow from (0, 0) to (14, 0) gets barbs
    // ending at (10, 2.5) and (10, -2.5).
    const QPointF unit = along / length;
    const QPointF side(-unit.y(), unit.x());
    painter.drawLine(to, to - unit * 4 + side * 2.5);
    painter.drawLine(to, to - unit * 4 - side * 2.5);
}

void DrawDirectionField(QPainter& painter, const ChartMapping& map, const rsn::NeuronModel& model) {
    painter.setPen(QPen(QColor(phase_plane_colours::kField), 1));
    const QRect& area = map.area;
    for (int row = 0; row < kFieldRows; ++row) {
        for (int column = 0; column < kFieldColumns; ++column) {
            // The centre of the grid cell: in an area 360 pixels wide the first column lies 10
            // pixels from the left edge.
            const QPointF at(area.left() + area.width() * (column + 0.5) / kFieldColumns,
                             area.top() + area.height() * (row + 0.5) / kFieldRows);
            // The exact inverse of the mapping, which spreads the range over width - 1 pixels, and
            // for u runs from the top down. It has to match, because at is subtracted from the
            // mapped step below and a mismatch would turn short steps the wrong way.
            const double v = map.x.RangeLow + (at.x() - area.left()) / (area.width() - 1) *
                                                  (map.x.RangeHigh - map.x.RangeLow);
            const double u = map.y.RangeHigh - (at.y() - area.top()) / (area.height() - 1) *
                                                   (map.y.RangeHigh - map.y.RangeLow);
            const Direction step = StepDirection(model, v, u, model.I_);
            // The step's direction on screen, each arrow of the same length.
            const QPointF screen = map.Map(v + step.dv, u + step.du) - at;
            const double length = std::hypot(screen.x(), screen.y());
            // A step of zero length, as at an equilibrium, has no direction to show.
            if (!std::isfinite(length) || length == 0) {
                continue;
            }
            DrawArrow(painter, at - screen / length * (kArrowPixels / 2),
                      at + screen / length * (kArrowPixels / 2));
        }
    }
}

void DrawVertical(QPainter& painter, const ChartMapping& map, double v, Qt::PenStyle style) {
    painter.setPen(QPen(QColor(phase_plane_colours::kCutOff), 1, style));
    DrawLine(painter, map, map.Map(v, map.y.RangeLow), map.Map(v, map.y.RangeHigh));
}

// v = at + perU u: a vertical line where it does not move with u.
void DrawMovingLine(QPainter& painter, const ChartMapping& map, double at, double perU,
                    Qt::PenStyle style) {
    if (perU == 0) {
        DrawVertical(painter, map, at, style);
        return;
    }
    // The relation is linear and so is the mapping, so the two ends are enough. With at = 30, perU
    // = 0.1 and u from -100 to 200, the line runs from v = 20 to v = 50.
    painter.setPen(QPen(QColor(phase_plane_colours::kCutOff), 1, style));
    DrawLine(painter, map, map.Map(at + perU * map.y.RangeLow, map.y.RangeLow),
             map.Map(at + perU * map.y.RangeHigh, map.y.RangeHigh));
}

void DrawEquilibria(QPainter& painter, const ChartMapping& map, const rsn::NeuronModel& model) {
    const std::vector<Equilibrium> points = Equilibria(model, model.I_);
    QString text;
    for (const Equilibrium& point : points) {
        const QPointF at = map.Map(point.v, point.u);
        // Filled marks are stable points and hollow ones are all other kinds; a saddle is a
        // square, the rest are circles.
        const bool stable =
            point.kind == EquilibriumKind::StableNode || point.kind == EquilibriumKind::StableFocus;
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(stable ? QBrush(Qt::black) : QBrush(Qt::white));
        // The backdrop has lifted its clip by now, so this test keeps marks of points outside the
        // range off the margins. Such points are still listed in the status text.
        if (map.area.contains(at.toPoint())) {
            if (point.kind == EquilibriumKind::Saddle) {
                painter.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
            } else {
                painter.drawEllipse(at, 4.5, 4.5);
            }
        }
        text += QStringLiteral("%1%2 at (%3 mV, %4 pA)")
                    .arg(text.isEmpty() ? QString() : QStringLiteral(";  "),
                         QString::fromLatin1(KindName(point.kind)))
                    .arg(point.v, 0, 'f', 1)
                    .arg(point.u, 0, 'f', 1);
    }
    painter.setBrush(Qt::NoBrush);
    if (points.empty()) {
        // Only linear recovery has its saddle-node current quoted; other kinds get the general
        // sentence.
        text =
            model.recovery == rsn::Recovery::Linear
                ? QStringLiteral("No equilibrium: above %1 pA the nullclines have parted; it fires")
                      .arg(SaddleNodeCurrent(model), 0, 'f', 2)
                : QStringLiteral("No equilibrium at this current: it fires");
    }
    DrawPlotStatus(painter, map.area,
                   QStringLiteral("I = %1 pA.  ").arg(double(model.I_), 0, 'f', 2) + text);
}

void DrawTrail(QPainter& painter, const ChartMapping& map, const Trail& trail) {
    // Older steps fade: the trail is drawn in a few bands of opacity, each in one call.
    constexpr int kBands = 8;
    const size_t count = trail.Size();
    std::vector<QLineF> bands[kBands];
    std::vector<QLineF> jumps;
    for (size_t i = 1; i < count; ++i) {
        const TrailPoint& from = trail.At(i - 1);
        const TrailPoint& to = trail.At(i);
        // Clipped segment by segment, so a trail that leaves the area and returns keeps its
        // visible parts.
        const auto line = map.Clip(map.Map(from.v, from.u), map.Map(to.v, to.u));
        if (!line) {
            continue;
        }
        // The flag belongs to the point arrived at, so the segment leading into it is the jump.
        if (to.afterReset) {
            jumps.push_back(*line); // the reset is a jump, not a path through the plane
        } else {
            // Bands go by position in the trail: of 800 points, segments 1 to 99 fall in band 0
            // and 700 to 799 in band 7.
            bands[std::min<size_t>(kBands - 1, i * kBands / count)].push_back(*line);
        }
    }
    for (int band = 0; band < kBands; ++band) {
        QColor colour(phase_plane_colours::kTrail);
        // Opacity rises from 0.3875 in the oldest band to 1 in the newest, which is drawn last and
        // so lies on top.
        colour.setAlphaF(float(0.3 + 0.7 * (band + 1) / kBands));
        painter.setPen(QPen(colour, 1.5));
        painter.drawLines(bands[band].data(), int(bands[band].size()));
    }
    QPen dashed(QColor(phase_plane_colours::kResetJump), 1.5, Qt::CustomDashLine);
    // Qt counts dashes in pen widths, so at a width of 1.5 these are 6 pixels on and 6 off.
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    for (const QLineF& jump : jumps) {
        painter.drawLine(jump); // each its own dash pattern from its start
    }
}

} // namespace

ChartMapping PhasePlaneMapping(const PlaneRange& range, QSize size) {
    return {PlotArea(size, PlotLegendRows(kLegend, kLegendSpacing, size.width())),
            {range.vLow, range.vHigh},
            {range.uLow, range.uHigh}};
}

QSize PhasePlaneMinimumSize(const QFontMetrics& metrics) {
    return PlotMinimumSize(metrics, kLegend, kLegendSpacing, 160);
}

void DrawPhasePlaneBackdrop(QPainter& painter, const PhasePlaneContents& contents, QSize size) {
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0xf0, 0xf0, 0xf0));
    const ChartMapping map = PhasePlaneMapping(contents.range, size);
    DrawPlotFrame(painter, map, QStringLiteral("v (mV)"), QStringLiteral("u (pA)"));
    painter.save();
    // Keeps the field and lines off the frame's pixels; the restore further down ends the clip and
    // brings back the caller's antialiasing before the equilibria are drawn.
    painter.setClipRect(map.area.adjusted(1, 1, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawDirectionField(painter, map, contents.model);
    const rsn::NeuronModel& model = contents.model;
    DrawMovingLine(painter, map, model.vpeak, model.vpeakU, Qt::DashDotLine);
    DrawMovingLine(painter, map, model._c, model.cU, Qt::DotLine);
    // Drawn before the v-nullcline, which therefore covers it where they cross. Only switching
    // recovery has a break, at vb.
    DrawCurve(
        painter, map, phase_plane_colours::kUNullcline,
        [&](double v) { return UNullcline(model, v); },
        model.recovery == rsn::Recovery::Switching ? double(model.vb) : std::nan(""));
    DrawCurve(painter, map, phase_plane_colours::kVNullcline,
              [&](double v) { return VNullcline(model, v, model.I_); });
    painter.restore();
    painter.save();
    DrawEquilibria(painter, map, model);
    painter.restore();
    DrawPlotLegend(painter, map.area, kLegend, kLegendSpacing);
    // Labels of the cut-off and reset lines, just inside the top of the area (where a line moves
    // with u, where it meets the top).
    painter.setPen(QColor(phase_plane_colours::kCutOff));
    const QFontMetrics metrics = painter.fontMetrics();
    // The lines are labelled where they meet this highest u, so a line that leans with u has its
    // label at its upper end.
    const double top = map.y.RangeHigh;
    for (const auto& [v, name] :
         {std::pair{double(model.vpeak) + double(model.vpeakU) * top, QStringLiteral("cut-off")},
          std::pair{double(model._c) + double(model.cU) * top, QStringLiteral("reset")}}) {
        const double x = map.PixelX(v);
        // A label is left out when its line is off the area or too near the right edge for the
        // name to fit; a NaN position fails the test as well.
        if (x > map.area.left() && x < map.area.right() - metrics.horizontalAdvance(name)) {
            // drawText takes the baseline, so the ascent is added to bring the letters below the
            // top edge.
            painter.drawText(QPointF(x + 3, map.area.top() + metrics.ascent() + 2), name);
        }
    }
}

void DrawPhasePlaneState(QPainter& painter, const PhasePlaneContents& contents, QSize size) {
    const ChartMapping map = PhasePlaneMapping(contents.range, size);
    painter.save();
    painter.setClipRect(map.area.adjusted(1, 1, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (contents.trail != nullptr) {
        DrawTrail(painter, map, *contents.trail);
    }
    // Drawn after the trail so that the dot stays visible on it. The clip cuts it at the frame, so
    // it needs no test of its own against the area.
    if (contents.hasState) {
        const QPointF at = map.Map(contents.stateV, contents.stateU);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(phase_plane_colours::kState));
        painter.drawEllipse(at, 4, 4);
    }
    painter.restore();
}

void DrawPhasePlane(QPainter& painter, const PhasePlaneContents& contents, QSize size) {
    DrawPhasePlaneBackdrop(painter, contents, size);
    DrawPhasePlaneState(painter, contents, size);
}

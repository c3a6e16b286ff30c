/*
 * Draws the bifurcation diagram as two stacked plots over one current axis: equilibria and the
 * firing band of v above, the values of u at reset below. BifurcationMapping derives both plots'
 * areas and ranges from the contents and the picture size, and DrawBifurcation paints through
 * those mappings. Until the contents are marked computed, only the frames, status line and legend
 * appear. The legend table also feeds the layout and the minimum size, so a change to it moves the
 * plots too.
 */
#include "bifurcation_view.h"

#include "plot_axes.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace rsn::dynamics;

namespace {

// The share of the plot's height the equilibria take; the resets get the rest.
constexpr double kEquilibriaShare = 0.62;

// Chooses solid or dashed lines for the branches; the line styles in kLegend are written out
// separately and must agree with it.
bool StableKind(EquilibriumKind kind) {
    return kind == EquilibriumKind::StableNode || kind == EquilibriumKind::StableFocus;
}

void DrawSegment(QPainter& painter, const ChartMapping& map, QPointF a, QPointF b) {
    // Clip gives no line when nothing of the segment is to be drawn, and the segment is then
    // skipped.
    if (const auto line = map.Clip(a, b)) {
        painter.drawLine(*line);
    }
}

// Spans the mapping's whole y range at one current, which makes a vertical line. It leaves its own
// pen set on the painter, so callers wrap it in save and restore.
void DrawSliderLine(QPainter& painter, const ChartMapping& map, double current) {
    painter.setPen(QPen(QColor(bifurcation_colours::kSlider), 1.5));
    DrawSegment(painter, map, map.Map(current, map.y.RangeLow), map.Map(current, map.y.RangeHigh));
}

// The low and high ends of a range with a margin, a unit wide when it is a point.
rsn::ScaleRange Padded(double low, double high, double share) {
    // Written as a negation so that NaN ends take this branch too. A range of 3 to 3 becomes 2.5
    // to 3.5, and a share of 0.05 then gives 2.45 to 3.55; without the widening the plot would
    // have an axis of no length.
    if (!(high > low)) {
        low -= 0.5;
        high += 0.5;
    }
    const double margin = (high - low) * share;
    return {low - margin, high + margin};
}

} // namespace

QRgb KindColour(EquilibriumKind kind) {
    switch (kind) {
    case EquilibriumKind::StableNode:
        return bifurcation_colours::kStableNode;
    case EquilibriumKind::StableFocus:
        return bifurcation_colours::kStableFocus;
    case EquilibriumKind::Saddle:
        return bifurcation_colours::kSaddle;
    case EquilibriumKind::UnstableNode:
        return bifurcation_colours::kUnstableNode;
    case EquilibriumKind::UnstableFocus:
        return bifurcation_colours::kUnstableFocus;
    }
    // Reached only by a value that matches none of the enumerators above.
    return bifurcation_colours::kPoint;
}

namespace {

// The same entries and spacing must go to PlotLegendRows, DrawPlotLegend and PlotMinimumSize, or
// the room kept for the legend would not match the legend drawn.
constexpr LegendEntry kLegend[] = {
    {bifurcation_colours::kStableNode, Qt::SolidLine, "stable node"},
    {bifurcation_colours::kStableFocus, Qt::SolidLine, "stable focus"},
    {bifurcation_colours::kSaddle, Qt::DashLine, "saddle"},
    {bifurcation_colours::kUnstableNode, Qt::DashLine, "unstable node"},
    {bifurcation_colours::kUnstableFocus, Qt::DashLine, "unstable focus"},
    {bifurcation_colours::kBand, Qt::SolidLine, "firing"},
    {bifurcation_colours::kSlider, Qt::SolidLine, "slider"}};
constexpr int kLegendSpacing = 8;

} // namespace

BifurcationMappings BifurcationMapping(const BifurcationContents& contents, QSize size) {
    const BifurcationDiagram& diagram = contents.diagram;
    const QRect area = PlotArea(size, PlotLegendRows(kLegend, kLegendSpacing, size.width()));
    // Offset of the lower plot from the top of the area. With a height of 500 it is 310: the upper
    // plot gets 310 - 30 = 280 pixels and the lower one 190. The floor of 2 below keeps both
    // heights positive in a very small picture.
    const int top = int(std::lround(area.height() * kEquilibriaShare));
    // Room between the two for the upper plot's current labels.
    constexpr int kGap = 30;
    const QRect upper(area.left(), area.top(), area.width(), std::max(top - kGap, 2));
    const QRect lower(area.left(), area.top() + top, area.width(),
                      std::max(area.height() - top, 2));
    // One percent of room on each side, so that samples at the ends of the range stay off the
    // frame: 0 to 100 pA is shown as -1 to 101.
    const double pad = (diagram.currentHigh - diagram.currentLow) / 100;
    const rsn::ScaleRange currents{diagram.currentLow - pad, diagram.currentHigh + pad};

    // The potential: the curve where its current lies in the range, and the band of firing.
    double vLow = std::numeric_limits<double>::infinity();
    // The ends start inverted, at plus and minus infinity, so the first value taken in sets both.
    // A low end that is still infinite afterwards means nothing was found.
    double vHigh = -vLow;
    for (const BranchPiece& piece : diagram.pieces) {
        for (size_t i = 0; i < piece.v.size(); ++i) {
            // A branch can run far outside the plotted currents; counting those points would
            // stretch the v axis and flatten the part that shows.
            if (piece.current[i] >= currents.RangeLow && piece.current[i] <= currents.RangeHigh) {
                vLow = std::min(vLow, piece.v[i]);
                vHigh = std::max(vHigh, piece.v[i]);
            }
        }
    }
    double uLow = std::numeric_limits<double>::infinity();
    double uHigh = -uLow;
    for (const SpikingSample& sample : diagram.spiking) {
        // Only samples that fired have a band to fit, while the reset values below are taken from
        // whatever each sample lists.
        if (sample.Fired()) {
            vLow = std::min(vLow, double(sample.vLow));
            vHigh = std::max(vHigh, double(sample.vHigh));
        }
        for (const float u : sample.resetU) {
            uLow = std::min(uLow, double(u));
            uHigh = std::max(uHigh, double(u));
        }
    }
    // Nothing to fit, so a fixed range stands in; with the 5 percent margin the axis then runs
    // from -86 to 46.
    if (!std::isfinite(vLow)) {
        vLow = -80;
        vHigh = 40;
    }
    if (!std::isfinite(uLow)) {
        uLow = 0;
        uHigh = 100;
    }
    return {{upper, currents, Padded(vLow, vHigh, 0.05)},
            {lower, currents, Padded(uLow, uHigh, 0.08)}};
}

QString BifurcationSummary(const BifurcationContents& contents) {
    // A negative progress means that no share is known, so the text leaves out the percentage;
    // 0.42 reads as "42 %".
    if (!contents.computed) {
        return contents.progress >= 0 ? QStringLiteral("Computing the diagram: %1 %")
                                            .arg(qRound(contents.progress * 100))
                                      : QStringLiteral("Computing the diagram");
    }
    const BifurcationDiagram& diagram = contents.diagram;
    const RestLoss& loss = diagram.restLoss;
    QString text = QString::fromLatin1(VerdictName(diagram.verdict));
    // Indexing the first character requires VerdictName to give a text that is not empty.
    text[0] = text[0].toUpper();
    if (loss.kind != RestLossKind::None) {
        // Any kind other than None and SaddleNode is worded as an Andronov-Hopf. A saddle-node at
        // 3.5 adds ": rest lost at a saddle-node at 3.50 pA" to the verdict.
        text += QStringLiteral(": rest lost at %1 at %2 pA")
                    .arg(loss.kind == RestLossKind::SaddleNode ? QStringLiteral("a saddle-node")
                                                               : QStringLiteral("an Andronov-Hopf"))
                    .arg(loss.current, 0, 'f', 2);
    }
    return text + QStringLiteral(";  slider %1 pA").arg(contents.sliderCurrent, 0, 'f', 2);
}

void DrawBifurcation(QPainter& painter, const BifurcationContents& contents, QSize size) {
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0xf0, 0xf0, 0xf0));
    const BifurcationMappings maps = BifurcationMapping(contents, size);
    const ChartMapping& top = maps.equilibria;
    const ChartMapping& bottom = maps.resets;
    DrawPlotFrame(painter, top, QString(), QStringLiteral("v (mV)"));
    DrawPlotFrame(painter, bottom, QStringLiteral("I (pA)"), QStringLiteral("u at reset (pA)"));
    const BifurcationDiagram& diagram = contents.diagram;

    if (contents.computed) {
        painter.save();
        // One pixel in from each edge, so that the data cannot paint over the frame. The save and
        // restore around each plot keep this clip and the pens from reaching the next one.
        painter.setClipRect(top.area.adjusted(1, 1, -1, -1));
        // The band of v while firing: one vertical stroke per slider position.
        painter.setPen(QPen(QColor(bifurcation_colours::kBand), 1));
        // Painted first, so that the branches, markers and slider line lie on top of the band.
        for (const SpikingSample& sample : diagram.spiking) {
            if (sample.Fired()) {
                DrawSegment(painter, top, top.Map(sample.current, sample.vLow),
                            top.Map(sample.current, sample.vHigh));
            }
        }
        // The equilibria, each piece in its kind's colour, unstable ones dashed.
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const BranchPiece& piece : diagram.pieces) {
            QPen pen(QColor(KindColour(piece.kind)), 2,
                     StableKind(piece.kind) ? Qt::SolidLine : Qt::DashLine);
            painter.setPen(pen);
            // One polyline per run of points near the area, so that the dashes run on along it;
            // the painter's clip does the rest.
            QPolygonF line;
            // Points up to 10000 pixels outside are kept, so that a line still runs on to the
            // plot's edge. Points farther off or not finite end the polyline instead of handing
            // the painter extreme coordinates.
            const QRectF near = QRectF(top.area).adjusted(-1e4, -1e4, 1e4, 1e4);
            // Runs one index past the end on purpose: the extra point is infinite, so it is never
            // near and flushes the last polyline. With i < size, a piece ending inside the area
            // would lose its final stretch.
            for (size_t i = 0; i <= piece.v.size(); ++i) {
                const QPointF at = i < piece.v.size() ? top.Map(piece.current[i], piece.v[i])
                                                      : QPointF(qInf(), qInf());
                if (near.contains(at)) {
                    line.append(at);
                } else if (!line.isEmpty()) {
                    painter.drawPolyline(line);
                    line.clear();
                }
            }
        }
        // The points, named.
        painter.setPen(QPen(QColor(bifurcation_colours::kPoint), 1.5));
        const QFontMetrics metrics = painter.fontMetrics();
        for (const BifurcationPoint& point : diagram.points) {
            const QPointF at = top.Map(point.current, point.v);
            // Skips the name together with the marker; otherwise the cap on x below could pull the
            // label of a point beyond the right edge back into view.
            if (!top.area.contains(at.toPoint())) {
                continue;
            }
            // Folds get a filled square and "SN"; every other kind gets a white circle and "AH".
            const bool fold = point.kind == RestLossKind::SaddleNode;
            painter.setBrush(fold ? QBrush(Qt::black) : QBrush(Qt::white));
            if (fold) {
                painter.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
            } else {
                painter.drawEllipse(at, 4.5, 4.5);
            }
            const QString name = QStringLiteral("%1 %2 pA")
                                     .arg(fold ? QStringLiteral("SN") : QStringLiteral("AH"))
                                     .arg(point.current, 0, 'f', 2);
            // Normally 7 pixels right of the point, but pulled left when the name would cross the
            // edge: with the right edge at 600 and a name 80 wide, a point at 590 gets min(597,
            // 518) = 518.
            const double x = std::min(
                at.x() + 7, double(top.area.right() - 2 - metrics.horizontalAdvance(name)));
            // The y given is the text's baseline, so a fold's name sits above its marker, and the
            // other kind's is lowered by the ascent to clear the circle.
            painter.drawText(QPointF(x, at.y() + (fold ? -7 : metrics.ascent() + 5)), name);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, false);
        DrawSliderLine(painter, top, contents.sliderCurrent);
        painter.restore();

        painter.save();
        painter.setClipRect(bottom.area.adjusted(1, 1, -1, -1));
        // Without an outline each mark stays a plain 2 by 2 square centred on its value.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(bifurcation_colours::kReset));
        for (const SpikingSample& sample : diagram.spiking) {
            for (const float u : sample.resetU) {
                // Taking x from the upper mapping works because both plots share the current
                // range, left edge and width. If they ever differ, x must come from the lower
                // mapping.
                painter.drawRect(
                    QRectF(top.PixelX(sample.current) - 1, bottom.PixelY(u) - 1, 2, 2));
            }
        }
        painter.setBrush(Qt::NoBrush);
        DrawSliderLine(painter, bottom, contents.sliderCurrent);
        painter.restore();
    }

    // Drawn after the restore, outside the data's clip and on top of it, and also while the
    // diagram is still being computed, when this text reports the progress.
    DrawPlotStatus(painter, top.area, BifurcationSummary(contents));
    DrawPlotLegend(painter, top.area, kLegend, kLegendSpacing);
}

QSize BifurcationMinimumSize(const QFontMetrics& metrics) {
    // Two areas, each high enough for its axis title.
    return PlotMinimumSize(metrics, kLegend, kLegendSpacing, 220);
}

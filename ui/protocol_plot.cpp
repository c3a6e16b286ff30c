/*
 * Draws the current a protocol gives over time, one vertical stroke per pixel column, with a
 * dashed line at the run's present step. SetCurve stores the protocol and empties the bands; the
 * next Mapping(), from a paint or another caller, works them out for the plot's width and takes
 * the current range from them. SetNow moves only the mark, so a running simulation repaints
 * without sampling the protocol again.
 */
#include "protocol_plot.h"

#include "draw/plot_axes.h"
#include "record/float_text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr QRgb kCurve = 0xff0000c8; // blue
constexpr QRgb kNow = 0xffc80000;   // red, dashed

} // namespace

ProtocolPlot::ProtocolPlot(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background under this attribute, so paintEvent must fill the whole
    // rect first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Current over time"));
}

void ProtocolPlot::SetCurve(float holdingCurrent, const rsn::Protocol& shown) {
    holding = holdingCurrent;
    protocol = shown;
    const uint64_t end = protocol.End();
    // The room after the end is a tenth of it, at least 50 ms: an end of 4600 gives 5060, one of
    // 20 gives 100.
    span = std::max<uint64_t>(100, end + std::max<uint64_t>(50, end / 10));
    bands.clear();
    update();
}

void ProtocolPlot::SetNow(uint64_t step) {
    if (step != now) {
        now = step;
        update();
    }
}

void ProtocolPlot::ComputeBands(int columns) {
    // A very long protocol is sampled: at most this many ms per column.
    constexpr uint64_t kSamplesPerColumn = 256;
    bands.assign(size_t(columns), {0.0F, 0.0F});
    low = std::min(0.0F, holding);
    high = std::max(0.0F, holding);
    for (int c = 0; c < columns; ++c) {
        const uint64_t from = span * uint64_t(c) / uint64_t(columns);
        // With more columns than ms, both divisions can give the same value; such a column still
        // gets one sample.
        const uint64_t to = std::max(from + 1, span * uint64_t(c + 1) / uint64_t(columns));
        const uint64_t stride = std::max<uint64_t>(1, (to - from) / kSamplesPerColumn);
        // A NaN sample loses both comparisons and changes neither bound; a column of nothing else
        // stays infinite and is not drawn.
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (uint64_t t = from; t < to; t += stride) {
            const float current = protocol.CurrentAt(holding, t + 1); // step t + 1 starts at t
            lo = std::min(lo, current);
            hi = std::max(hi, current);
        }
        bands[size_t(c)] = {lo, hi};
        if (std::isfinite(lo) && std::isfinite(hi)) {
            low = std::min(low, lo);
            high = std::max(high, hi);
        }
    }
    // A flat curve has no height to scale by: a range of 0 to 0 becomes -1 to 1.
    if (high - low < 1) {
        high += 1;
        low -= 1;
    }
}

ChartMapping ProtocolPlot::Mapping() {
    const QRect area = PlotArea(size());
    // An emptied list and a changed width both show up here as a differing count.
    if (bands.size() != size_t(area.width())) {
        ComputeBands(area.width());
    }
    // Room above and below the curve, so that a flat stretch at either end clears the frame.
    const double pad = 0.08 * double(high - low);
    return {area, {0, double(span)}, {double(low) - pad, double(high) + pad}};
}

void ProtocolPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
    const ChartMapping map = Mapping();
    DrawPlotFrame(painter, map, QStringLiteral("time (ms)"), QStringLiteral("I (pA)"));
    painter.save();
    painter.setClipRect(map.area.adjusted(1, 1, -1, -1));

    // The curve: each column's band, joined to the next, on whole pixels as the ticks are.
    const auto row = [&map](float current) { return double(qRound(map.PixelY(current))); };
    painter.setPen(QPen(QColor(kCurve), 0));
    QPainterPath path;
    for (size_t c = 0; c < bands.size(); ++c) {
        const auto [lo, hi] = bands[c];
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            continue;
        }
        const double x = map.area.left() + double(c);
        // The path starts at the first finite column; later gaps are bridged by a straight line.
        if (path.elementCount() == 0) {
            path.moveTo(x, row(lo));
        } else {
            path.lineTo(x, row(lo));
        }
        path.lineTo(x, row(hi));
    }
    painter.drawPath(path);

    if (now > 0 && now <= span) {
        painter.setPen(QPen(QColor(kNow), 0, Qt::DashLine));
        const int x = qRound(map.PixelX(double(now - 1))); // step n starts at n - 1 ms
        painter.drawLine(x, map.area.top(), x, map.area.bottom());
    }
    painter.restore();
    QString status = QStringLiteral("Holding current %1 pA")
                         .arg(QString::fromStdString(rsn::FloatText(holding)));
    if (now > 0) {
        status += QStringLiteral("; the run at %1 ms").arg(now - 1);
    }
    DrawPlotStatus(painter, map.area, status);
}

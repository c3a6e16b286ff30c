/*
 * Turns data values into pixels, cuts line segments to the plot area and chooses the ticks of a
 * scale. PixelX and PixelY give NaN when a range has no usable span, and Clip refuses points with
 * such coordinates, so a bad range draws no line. ScaleTicks measures the texts TickLabel makes to
 * find the finest step whose labels fit.
 */
#include "chart_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pixel for `value` when `range` runs from pixel `from` to pixel `to`.
double Linear(double value, const rsn::ScaleRange& range, int from, int to) {
    // The span keeps its sign, so a reversed range maps too. Values outside the range land outside
    // the pixels; for 0..10 on pixels 100..200, 5 gives 150 and 12 gives 220.
    const double span = range.RangeHigh - range.RangeLow;
    if (!std::isfinite(span) || span == 0.0) {
        return kNaN;
    }
    return from + (value - range.RangeLow) / span * (to - from);
}

bool Finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

double ChartMapping::PixelX(double dataX) const {
    return Linear(dataX, x, area.left(), area.right());
}

double ChartMapping::PixelY(double dataY) const {
    // Pixels count downwards, so the low end of the range goes to the bottom edge.
    return Linear(dataY, y, area.bottom(), area.top());
}

std::optional<QLineF> ChartMapping::Clip(QPointF a, QPointF b) const {
    if (area.isEmpty() || !Finite(a) || !Finite(b)) {
        return std::nullopt;
    }
    // Liang-Barsky: the line is a + t (b - a); keep the t in [0, 1] inside all four edges.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    // A negative p means the line enters across this edge and raises t0; a positive p means it
    // leaves and lowers t1. With the left edge at 0 and x from -10 to 10, p = -20 and q = -10 give
    // t0 = 0.5, where x is 0. Once t0 passes t1 no part is inside.
    auto edge = [&](double p, double q) { // inside where p t <= q
        if (p == 0) {
            return q >= 0;
        }
        const double t = q / p;
        if (p < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        return t0 <= t1;
    };
    if (!edge(-dx, a.x() - area.left()) || !edge(dx, area.right() - a.x()) ||
        !edge(-dy, a.y() - area.top()) || !edge(dy, area.bottom() - a.y())) {
        return std::nullopt;
    }
    // An end that was not cut is returned as given, free of rounding.
    const QPointF from = t0 > 0 ? QPointF(a.x() + t0 * dx, a.y() + t0 * dy) : a;
    const QPointF to = t1 < 1 ? QPointF(a.x() + t1 * dx, a.y() + t1 * dy) : b;
    return QLineF(from, to);
}

QString TickLabel(double value, double step) {
    // Just enough decimals to tell neighbouring steps apart: 0.5 gives 1, 0.01 gives 2, 20 gives
    // 0. The small addend keeps a logarithm that lands just below a whole number from adding a
    // decimal. The step must be positive.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-'))) {
        // A zero that rounds from a tiny negative value reads "0", not "-0".
        const bool zero = std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) {
            return c == QLatin1Char('0') || c == QLatin1Char('.');
        });
        text = zero ? text.mid(1) : QChar(0x2212) + text.mid(1);
    }
    return text;
}

std::vector<ScaleTick> ScaleTicks(const rsn::ScaleRange& range, int pixels,
                                  const std::function<int(const QString&)>& extent, int gap) {
    std::vector<ScaleTick> ticks;
    const double lo = std::min(range.RangeLow, range.RangeHigh);
    const double hi = std::max(range.RangeLow, range.RangeHigh);
    const double span = hi - lo;
    if (pixels < 2 || !std::isfinite(span) || span <= 0) {
        return ticks;
    }
    const double pixelsPerUnit = (pixels - 1) / span;

    // Steps from the one that would put a tick on every other pixel upwards: 1, 2, 5, 10, ...
    const double finest = span / ((pixels - 1) / 2.0);
    // The power of ten at or below the finest step, so the first candidates may be too small and
    // are skipped: for 3 the search starts at 1, passes 2 and can take 5.
    const int lowest = static_cast<int>(std::floor(std::log10(finest)));
    constexpr double kMantissas[] = {1, 2, 5};
    double step = 0;
    long long first = 0;
    long long last = 0;
    // Three steps per decade, at most across the whole range of doubles.
    for (int attempt = 0; attempt < 3 * 700 && step == 0; ++attempt) {
        const double candidate = kMantissas[attempt % 3] * std::pow(10.0, lowest + attempt / 3);
        if (!std::isfinite(candidate)) {
            break;
        }
        if (candidate < finest) {
            continue;
        }
        // Ticks are whole multiples of the step, counted by k. The slack keeps a tick at the very
        // end of the range when division rounds: 0.3 / 0.1 comes out just below 3.
        const double firstK = std::ceil(lo / candidate - 1e-9);
        const double lastK = std::floor(hi / candidate + 1e-9);
        if (lastK - firstK > 1e6) {
            continue; // too many, and not representable as whole counts below
        }
        int widest = 0;
        for (double k = firstK; k <= lastK; ++k) {
            widest = std::max(widest, extent(TickLabel(k * candidate, candidate)));
        }
        // With one tick or none in the range no labels can collide, so the step is taken even if
        // the label is wider than the spacing. Otherwise, at 2 pixels per unit, labels 30 wide and
        // a gap of 10 need a step of 20.
        if (candidate * pixelsPerUnit >= widest + gap || firstK >= lastK) {
            step = candidate;
            first = static_cast<long long>(firstK);
            last = static_cast<long long>(lastK);
        }
    }
    if (step == 0) {
        return ticks;
    }

    // Unlabelled ticks go halfway between the labelled ones, if that leaves at least 4 pixels
    // between neighbours.
    const bool minor = step / 2 * pixelsPerUnit >= 4;
    // Starts one step early for the half tick before the first label: for 10..110 in steps of 20,
    // k = 0 adds the one at 10.
    for (long long k = first - 1; k <= last; ++k) {
        const double value = static_cast<double>(k) * step;
        if (k >= first) {
            ticks.push_back({value, TickLabel(value, step)});
        }
        const double half = value + step / 2;
        if (minor && half >= lo && half <= hi) {
            ticks.push_back({half, QString()});
        }
    }
    return ticks;
}

#include "chart_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// Where the line through p and q crosses the vertical x = edge (p and q on either side of it).
// Reckoned from whichever of them lies nearer the edge, so that an end far outside the chart
// costs no precision.
QPointF CrossX(QPointF p, QPointF q, double edge) {
    const QPointF& base = std::abs(edge - p.x()) <= std::abs(edge - q.x()) ? p : q;
    return {edge, base.y() + (edge - base.x()) * ((q.y() - p.y()) / (q.x() - p.x()))};
}

// The same for the horizontal y = edge.
QPointF CrossY(QPointF p, QPointF q, double edge) {
    const QPointF& base = std::abs(edge - p.y()) <= std::abs(edge - q.y()) ? p : q;
    return {base.x() + (edge - base.y()) * ((q.x() - p.x()) / (q.y() - p.y())), edge};
}

} // namespace

std::optional<QLineF> ChartMapping::ClipOutside(QPointF a, QPointF b) const {
    if (area.isEmpty() || !Finite(a) || !Finite(b)) {
        return std::nullopt;
    }
    const double left = area.left();
    const double right = area.right();
    const double top = area.top();
    const double bottom = area.bottom();
    auto outside = [&](QPointF p) {
        return (p.x() < left ? kLeft : 0U) | (p.x() > right ? kRight : 0U) |
               (p.y() < top ? kTop : 0U) | (p.y() > bottom ? kBottom : 0U);
    };
    // Cohen-Sutherland: move an outside end onto the edge it lies beyond, until both ends are
    // inside or both lie beyond the same edge. Each move puts the end on the edge exactly.
    for (int moves = 0; moves <= 4; ++moves) {
        const unsigned outA = outside(a);
        const unsigned outB = outside(b);
        if ((outA | outB) == 0) {
            return QLineF(a, b);
        }
        if ((outA & outB) != 0) {
            return std::nullopt;
        }
        QPointF& end = outA != 0 ? a : b;
        const unsigned out = outA != 0 ? outA : outB;
        if ((out & kLeft) != 0) {
            end = CrossX(a, b, left);
        } else if ((out & kRight) != 0) {
            end = CrossX(a, b, right);
        } else if ((out & kTop) != 0) {
            end = CrossY(a, b, top);
        } else {
            end = CrossY(a, b, bottom);
        }
        if (!Finite(end)) {
            return std::nullopt; // a line too steep to place
        }
    }
    return std::nullopt;
}

QString TickLabel(double value, double step) {
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // A whole number without decimals reads the same from its integer, which is quicker to
    // write out (the scrolling axis labels several values at every tick).
    const bool whole = decimals == 0 && std::abs(value) < 1e15 && value == std::trunc(value);
    QString text = whole ? QString::number(static_cast<long long>(value))
                         : QString::number(value, 'f', decimals);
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
        const double firstK = std::ceil(lo / candidate - 1e-9);
        const double lastK = std::floor(hi / candidate + 1e-9);
        if (lastK - firstK > 1e6) {
            continue; // too many, and not representable as whole counts below
        }
        // Figures are of equal width in scale fonts, so the widest labels are at the ends: the
        // most digits, or a minus sign.
        const int widest = firstK > lastK
                               ? 0
                               : std::max(extent(TickLabel(firstK * candidate, candidate)),
                                          extent(TickLabel(lastK * candidate, candidate)));
        if (candidate * pixelsPerUnit >= widest + gap || firstK >= lastK) {
            step = candidate;
            first = static_cast<long long>(firstK);
            last = static_cast<long long>(lastK);
        }
    }
    if (step == 0) {
        return ticks;
    }

    const bool minor = step / 2 * pixelsPerUnit >= 4;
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

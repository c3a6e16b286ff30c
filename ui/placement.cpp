#include "placement.h"

#include "window_frame.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rsn {

// Where the windows were put and why (QT_LOGGING_RULES="rsneuron.placement.debug=true").
Q_LOGGING_CATEGORY(placementLog, "rsneuron.placement", QtWarningMsg)

namespace {

// Pixels left between a placed view's frame and the frames beside it.
constexpr int kGap = 8;
// How much more a square pixel of the anchor covered counts than one of another window.
constexpr int64_t kAnchorOverlapWeight = 16;
// A title bar this wide and this high, on one screen, can be grabbed with the mouse.
constexpr int kTitleGripWidth = 64;
constexpr int kTitleRows = 20;

// A rectangle as half-open intervals: [x0, x1) x [y0, y1).
struct Box {
    int x0, y0, x1, y1;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

Box ToBox(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect ToRect(const Box& b) {
    return {b.x0, b.y0, b.Width(), b.Height()};
}

bool Overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

int64_t OverlapArea(const Box& a, const Box& b) {
    const int64_t w = std::max(0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0));
    const int64_t h = std::max(0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
    return w * h;
}

// The empty space between two boxes along x plus that along y.
int EdgeDistance(const Box& a, const Box& b) {
    const int dx = std::max({0, a.x0 - b.x1, b.x0 - a.x1});
    const int dy = std::max({0, a.y0 - b.y1, b.y0 - a.y1});
    return dx + dy;
}

int64_t CentreDistance(const Box& a, const Box& b) {
    const int64_t dx = int64_t(a.x0) + a.x1 - b.x0 - b.x1;
    const int64_t dy = int64_t(a.y0) + a.y1 - b.y0 - b.y1;
    return dx * dx + dy * dy;
}

// The start of a span of `length` inside [low, high) as near as it can be to `wanted`.
int Clamp(int wanted, int low, int high, int length) {
    return std::max(low, std::min(wanted, high - length));
}

// Where a span of `length` goes in [low, high) along one axis: against the anchor where the
// place lies wholly to one side of it, else flush with the end of the place nearer the anchor's
// centre.
int Packed(int anchorLow, int anchorHigh, int anchorCentre, int low, int high, int length) {
    if (high <= anchorLow) {
        return high - length;
    }
    if (low >= anchorHigh) {
        return low;
    }
    return 2 * anchorCentre >= low + high ? high - length : low;
}

// The coordinates where a free place can start or end: the area's edges and the obstacles'.
std::vector<int> Edges(int areaLow, int areaHigh, const std::vector<Box>& obstacles,
                       int Box::*edge) {
    std::vector<int> edges{areaLow, areaHigh};
    for (const Box& obstacle : obstacles) {
        const int at = obstacle.*edge;
        if (at > areaLow && at < areaHigh) {
            edges.push_back(at);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

struct Candidate {
    Box frame;
    int64_t clientArea;
    int edgeDistance;
    int64_t centreDistance;
    bool BetterThan(const Candidate& other) const {
        if (clientArea != other.clientArea) {
            return clientArea > other.clientArea;
        }
        if (edgeDistance != other.edgeDistance) {
            return edgeDistance < other.edgeDistance;
        }
        return centreDistance < other.centreDistance;
    }
};

// The best frame of at most wantedFrame and at least minimumFrame in a free part of `area` (one
// that meets no obstacle): the largest, then the nearest to the anchor. Each free rectangle
// starts and ends at an edge of the area or of an obstacle, so those edges are tried in pairs.
std::optional<Candidate> BestFreePlace(const Box& area, const std::vector<Box>& obstacles,
                                       QSize wantedFrame, QSize minimumFrame, QSize frameExtra,
                                       const Box& anchor) {
    const std::vector<int> lefts = Edges(area.x0, area.x1, obstacles, &Box::x1);
    const std::vector<int> rights = Edges(area.x0, area.x1, obstacles, &Box::x0);
    const std::vector<int> tops = Edges(area.y0, area.y1, obstacles, &Box::y1);
    const std::vector<int> bottoms = Edges(area.y0, area.y1, obstacles, &Box::y0);
    const int anchorCentreX = (anchor.x0 + anchor.x1) / 2;
    const int anchorCentreY = (anchor.y0 + anchor.y1) / 2;
    std::optional<Candidate> best;
    for (const int left : lefts) {
        for (const int right : rights) {
            if (right - left < minimumFrame.width()) {
                continue;
            }
            for (const int top : tops) {
                for (const int bottom : bottoms) {
                    if (bottom - top < minimumFrame.height()) {
                        continue;
                    }
                    const Box free{left, top, right, bottom};
                    if (std::any_of(obstacles.begin(), obstacles.end(),
                                    [&](const Box& obstacle) { return Overlap(free, obstacle); })) {
                        continue;
                    }
                    const int w = std::min(wantedFrame.width(), free.Width());
                    const int h = std::min(wantedFrame.height(), free.Height());
                    // Beside the anchor, into the corner of the free place nearest to it:
                    // the rest of the place stays in one piece for the next window.
                    const int x = Packed(anchor.x0, anchor.x1, anchorCentreX, free.x0, free.x1, w);
                    const int y = Packed(anchor.y0, anchor.y1, anchorCentreY, free.y0, free.y1, h);
                    const Box frame{x, y, x + w, y + h};
                    const Candidate candidate{
                        frame, int64_t(w - frameExtra.width()) * (h - frameExtra.height()),
                        EdgeDistance(frame, anchor), CentreDistance(frame, anchor)};
                    if (!best || candidate.BetterThan(*best)) {
                        best = candidate;
                    }
                }
            }
        }
    }
    return best;
}

// A frame of `size` inside `area` that overlaps the obstacles least (the anchor above all), then
// lies nearest to the anchor: tried at the area's edges, beside each obstacle and centred on the
// anchor.
Box LeastOverlap(const Box& area, const std::vector<Box>& obstacles, QSize size,
                 const Box& anchor) {
    std::vector<int> xs{area.x0, area.x1 - size.width(),
                        (anchor.x0 + anchor.x1 - size.width()) / 2};
    std::vector<int> ys{area.y0, area.y1 - size.height(),
                        (anchor.y0 + anchor.y1 - size.height()) / 2};
    for (const Box& obstacle : obstacles) {
        xs.insert(xs.end(), {obstacle.x0 - kGap - size.width(), obstacle.x1 + kGap});
        ys.insert(ys.end(), {obstacle.y0 - kGap - size.height(), obstacle.y1 + kGap});
    }
    std::optional<Box> best;
    int64_t bestOverlap = 0;
    int64_t bestDistance = 0;
    for (const int wantedX : xs) {
        for (const int wantedY : ys) {
            const int x = Clamp(wantedX, area.x0, area.x1, size.width());
            const int y = Clamp(wantedY, area.y0, area.y1, size.height());
            const Box frame{x, y, x + size.width(), y + size.height()};
            // Covering the anchor (the main window, whose controls run everything) weighs far
            // more than covering another view.
            int64_t overlap = kAnchorOverlapWeight * OverlapArea(frame, anchor);
            for (const Box& obstacle : obstacles) {
                overlap += OverlapArea(frame, obstacle);
            }
            const int64_t distance = CentreDistance(frame, anchor);
            if (!best || overlap < bestOverlap ||
                (overlap == bestOverlap && distance < bestDistance)) {
                best = frame;
                bestOverlap = overlap;
                bestDistance = distance;
            }
        }
    }
    return *best;
}

} // namespace

QRect PlaceBeside(const QRect& available, const QRect& anchorFrame, const QList<QRect>& otherFrames,
                  QSize wantedClient, QMargins frameMargins, QSize minimumClient) {
    const QSize frameExtra(frameMargins.left() + frameMargins.right(),
                           frameMargins.top() + frameMargins.bottom());
    const QSize minimumFrame = minimumClient + frameExtra;
    const QSize wantedFrame = wantedClient.expandedTo(minimumClient) + frameExtra;
    const Box area = ToBox(available);
    const Box anchor = ToBox(anchorFrame);
    std::vector<Box> frames{anchor};
    for (const QRect& other : otherFrames) {
        frames.push_back(ToBox(other));
    }
    // Apart from the other frames where there is room for that, else edge to edge.
    for (const int gap : {kGap, 0}) {
        std::vector<Box> obstacles;
        for (const Box& frame : frames) {
            obstacles.push_back({frame.x0 - gap, frame.y0 - gap, frame.x1 + gap, frame.y1 + gap});
        }
        if (const std::optional<Candidate> place =
                BestFreePlace(area, obstacles, wantedFrame, minimumFrame, frameExtra, anchor)) {
            return ToRect(place->frame).marginsRemoved(frameMargins);
        }
    }
    // No free place: the smallest window overlaps least. Wholly inside the area comes first,
    // even before the minimum size (the window system keeps that anyway).
    const QSize size = minimumFrame.boundedTo(available.size());
    return ToRect(LeastOverlap(area, frames, size, anchor)).marginsRemoved(frameMargins);
}

bool LiesOnScreens(const QRect& frame, const QList<QRect>& screens) {
    if (frame.isEmpty()) {
        return false;
    }
    const Box box = ToBox(frame);
    const int titleRows = std::min(kTitleRows, frame.height());
    const Box title{box.x0, box.y0, box.x1, box.y0 + titleRows};
    int64_t onScreens = 0;
    bool titleGrippable = false;
    for (const QRect& screen : screens) {
        const Box screenBox = ToBox(screen);
        onScreens += OverlapArea(box, screenBox);
        const Box titleOnScreen{std::max(title.x0, screenBox.x0), std::max(title.y0, screenBox.y0),
                                std::min(title.x1, screenBox.x1), std::min(title.y1, screenBox.y1)};
        if (titleOnScreen.Width() >= std::min(kTitleGripWidth, frame.width()) &&
            2 * titleOnScreen.Height() >= titleRows) {
            titleGrippable = true;
        }
    }
    return titleGrippable && 2 * onScreens >= int64_t(frame.width()) * frame.height();
}

bool LiesOnPresentScreens(const QRect& frame) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
    }
    return LiesOnScreens(frame, screens);
}

QList<QRect> Unpiled(const QRect& available, const QRect& anchorFrame, const QList<QRect>& frames,
                     QMargins frameMargins, const QList<QSize>& minimumClients) {
    QList<QRect> kept;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRect& frame = frames[i];
        const bool piled = frame.intersects(anchorFrame) ||
                           std::any_of(kept.begin(), kept.end(),
                                       [&](const QRect& other) { return frame.intersects(other); });
        if (!piled) {
            kept.append(frame);
            continue;
        }
        const QRect client = frame.marginsRemoved(frameMargins);
        const QSize minimum = i < minimumClients.size() ? minimumClients[i] : client.size();
        kept.append(PlaceBeside(available, anchorFrame, kept, client.size(), frameMargins, minimum)
                        .marginsAdded(frameMargins));
    }
    return kept;
}

QPoint FitInside(const QRect& available, const QRect& frame) {
    const int x =
        std::max(available.left(),
                 std::min(frame.left(), available.left() + available.width() - frame.width()));
    const int y =
        std::max(available.top(),
                 std::min(frame.top(), available.top() + available.height() - frame.height()));
    return {x, y};
}

void PlaceViewBeside(QWidget* view, const QWidget* anchor, const QList<const QWidget*>& others) {
    const QScreen* display = anchor->screen();
    if (display == nullptr) {
        return;
    }
    const QMargins frameMargins = WindowFrameMargins(anchor).value_or(QMargins());
    const QRect anchorFrame = anchor->geometry().marginsAdded(frameMargins);
    QList<QRect> otherFrames;
    for (const QWidget* other : others) {
        if (other != view && other->isVisible()) {
            otherFrames.append(
                other->geometry().marginsAdded(WindowFrameMargins(other).value_or(frameMargins)));
        }
    }
    const QRect placed =
        PlaceBeside(display->availableGeometry(), anchorFrame, otherFrames, view->size(),
                    frameMargins, view->minimumSizeHint().expandedTo(view->minimumSize()));
    qCDebug(placementLog) << view->windowTitle() << "beside" << anchorFrame << "clear of"
                          << otherFrames << "->" << placed;
    view->setGeometry(placed);
}

} // namespace rsn

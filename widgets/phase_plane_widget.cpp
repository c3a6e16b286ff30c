/*
 * Shows a phase plane in two layers: a cached backdrop image, and over it the live state, read
 * from the model at each paint. The view is one range in v and u; panning and zooming compute a
 * new range, pass it through Bound and ask for a repaint. Pointer positions become (v, u) through
 * StateAt, for the wheel's fixed point and for a click's request. A press records where the drag
 * began, and the move and release handlers act only after it.
 */
#include "phase_plane_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A press that moves less than this is a click.
constexpr double kClickSlop = 4;
// One notch up leaves 1/1.25 = 0.8 of each span in view, one down shows 1.25 times as much.
constexpr double kZoomPerNotch = 1.25;

} // namespace

PhasePlaneWidget::PhasePlaneWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Phase plane"));
    setAccessibleDescription(QStringLiteral(
        "Click to place the neuron; wheel zooms, drag pans, double-click resets the view"));
    // Its legend and status line whole.
    setMinimumSize(PhasePlaneMinimumSize(fontMetrics()).expandedTo(QSize(320, 240)));
    setCursor(Qt::CrossCursor);
}

// The cached backdrop is not dropped here: paintEvent compares only size, range, I_ and pixel
// ratio, so a model with other parameters also needs NeuronChanged.
void PhasePlaneWidget::SetSources(const rsn::NeuronModel* model,
                                  const rsn::dynamics::Trail* trail) {
    model_ = model;
    trail_ = trail;
    update();
}

// Discards the current pan and zoom. Each high must lie above its low, as Bound takes its limits
// from these spans.
void PhasePlaneWidget::SetDefaultRange(const rsn::dynamics::PlaneRange& range) {
    default_ = range;
    ResetView();
}

// A null image fails the first test in paintEvent, which forces the redraw.
void PhasePlaneWidget::NeuronChanged() {
    backdrop_ = QImage();
    update();
}

void PhasePlaneWidget::ResetView() {
    range_ = default_;
    update();
}

ChartMapping PhasePlaneWidget::Mapping() const {
    return PhasePlaneMapping(range_, size());
}

// The area's first and last pixels stand for the ends of the range, hence width - 1: over 126
// columns, -80 to 45 gives 1 per pixel, so 80 pixels in is v = 0. Pixel y grows downwards, so u
// counts down from uHigh. A pixel outside the area extrapolates.
QPointF PhasePlaneWidget::StateAt(QPointF pixel) const {
    const QRect area = Mapping().area;
    const double v = range_.vLow + (pixel.x() - area.left()) / std::max(area.width() - 1, 1) *
                                       (range_.vHigh - range_.vLow);
    const double u = range_.uHigh - (pixel.y() - area.top()) / std::max(area.height() - 1, 1) *
                                        (range_.uHigh - range_.uLow);
    return {v, u};
}

void PhasePlaneWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PhasePlaneContents contents;
    if (model_ != nullptr) {
        contents.model = *model_;
        contents.hasState = true;
        contents.stateV = model_->LastV;
        contents.stateU = model_->LastU;
    } else {
        // Without a model the backdrop comes from a freshly initialised one, and no state is set.
        contents.model.Initialise();
    }
    contents.range = range_;
    contents.trail = trail_;
    // The backdrop is drawn again only when what it shows has changed; a step redraws the state.
    const qreal ratio = devicePixelRatioF();
    const bool sameRange =
        backdropRange_.vLow == range_.vLow && backdropRange_.vHigh == range_.vHigh &&
        backdropRange_.uLow == range_.uLow && backdropRange_.uHigh == range_.uHigh;
    if (backdrop_.isNull() || backdropSize_ != size() || !sameRange ||
        backdropCurrent_ != contents.model.I_ || backdropRatio_ != ratio) {
        // Allocated in device pixels; the ratio set next lets the painter work in widget
        // coordinates.
        backdrop_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        backdrop_.setDevicePixelRatio(ratio);
        QPainter backdropPainter(&backdrop_);
        backdropPainter.setFont(font());
        DrawPhasePlaneBackdrop(backdropPainter, contents, size());
        backdropSize_ = size();
        backdropRange_ = range_;
        backdropCurrent_ = contents.model.I_;
        backdropRatio_ = ratio;
    }
    painter.drawImage(0, 0, backdrop_);
    DrawPhasePlaneState(painter, contents, size());
}

void PhasePlaneWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragged_ = false;
    pressAt_ = event->position();
    pressRange_ = range_;
}

void PhasePlaneWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    const QPointF moved = event->position() - pressAt_;
    // Once past the slop the drag stays a drag, even if the pointer returns to its start.
    if (!dragged_ && std::hypot(moved.x(), moved.y()) < kClickSlop) {
        return;
    }
    dragged_ = true;
    const QRect area = Mapping().area;
    const double dv =
        moved.x() / std::max(area.width() - 1, 1) * (pressRange_.vHigh - pressRange_.vLow);
    const double du =
        moved.y() / std::max(area.height() - 1, 1) * (pressRange_.uHigh - pressRange_.uLow);
    // Worked out from the range at the press, so moves don't accumulate rounding. Content follows
    // the pointer: a shift right lowers the v range, a shift down raises the u range.
    range_ = {pressRange_.vLow - dv, pressRange_.vHigh - dv, pressRange_.uLow + du,
              pressRange_.uHigh + du};
    Bound();
    update();
}

void PhasePlaneWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    if (!dragged_ && Mapping().area.contains(event->position().toPoint())) {
        const QPointF state = StateAt(event->position());
        emit PlaceRequested(state.x(), state.y());
    }
}

void PhasePlaneWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // pressed_ stays false here, so the release ending the double-click places nothing.
    if (event->button() == Qt::LeftButton) {
        ResetView();
    }
}

void PhasePlaneWidget::wheelEvent(QWheelEvent* event) {
    // A notch is 120 units; finer wheels give fractions, which zoom proportionally less.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        return;
    }
    const double factor = std::pow(kZoomPerNotch, -notches); // up: closer
    const QPointF about = StateAt(event->position());
    // The point under the pointer keeps its relative place: at v = 0, one notch up turns -80..45
    // into -64..36, with 0 still 64% across.
    range_ = {about.x() + (range_.vLow - about.x()) * factor,
              about.x() + (range_.vHigh - about.x()) * factor,
              about.y() + (range_.uLow - about.y()) * factor,
              about.y() + (range_.uHigh - about.y()) * factor};
    Bound();
    update();
    event->accept();
}

void PhasePlaneWidget::Bound() {
    const auto bound = [](double& low, double& high, double defaultLow, double defaultHigh) {
        const double defaultSpan = defaultHigh - defaultLow;
        // For a default of -80..45 the span stays within 0.125 to 12500. A clamped span is laid
        // about the view's centre, so the point under the pointer may then shift.
        const double span = std::clamp(high - low, defaultSpan / 1000, defaultSpan * 100);
        const double defaultCentre = (defaultLow + defaultHigh) / 2;
        const double centre = std::clamp((low + high) / 2, defaultCentre - 100 * defaultSpan,
                                         defaultCentre + 100 * defaultSpan);
        low = centre - span / 2;
        high = centre + span / 2;
    };
    bound(range_.vLow, range_.vHigh, default_.vLow, default_.vHigh);
    bound(range_.uLow, range_.uHigh, default_.uLow, default_.uHigh);
}

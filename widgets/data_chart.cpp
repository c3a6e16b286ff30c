#include "data_chart.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace {

bool SameRange(const rsn::ScaleRange& a, const rsn::ScaleRange& b) {
    return a.RangeLow == b.RangeLow && a.RangeHigh == b.RangeHigh;
}

bool SameRange(const std::optional<rsn::ScaleRange>& a, const std::optional<rsn::ScaleRange>& b) {
    return a.has_value() == b.has_value() && (!a || SameRange(*a, *b));
}

} // namespace

TDataChart::TDataChart(QWidget* parent) : QWidget(parent) {
    resize(rsn::kChartDefaultSize);
    setMouseTracking(true);                // the cursor follows the pointer without a button held
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers the whole widget
    contents_.SetRepaintRequest([this] { RequestRepaint(); });
}

QSize TDataChart::sizeHint() const {
    return rsn::kChartDefaultSize;
}

std::optional<rsn::ScaleRange> TDataChart::CurrentRange() const {
    if (!contents_.CurrentAxis()) {
        return std::nullopt;
    }
    return contents_.ScaleY(2);
}

ChartMapping TDataChart::Mapping() const {
    return rsn::ChartMappingAt(contents_, size());
}

// update() rather than repaint(): the tick only asks for the picture, and Qt paints it when
// control returns to the event loop, which happens between any two ticks. Requests made while
// the chart is hidden cost nothing, which keeps headless runs fast. Only what changed is
// repainted: the data area when its strokes differ from those it shows (a resting neuron's
// level traces come to the same pixels tick after tick, even as the axis moves under them), and
// the X scale when the axis moved.
void TDataChart::RequestRepaint() {
    if (!isVisible()) {
        return;
    }
    if (!SameRange(contents_.Scale1Y(), paintedY_) || !SameRange(CurrentRange(), paintedCurrent_)) {
        update();
        return;
    }
    QRegion changed;
    // A data area already waiting for its repaint needs no comparison: several ticks between two
    // paints (a fast run, a busy event loop) work out the strokes once, for the paint. Nor does
    // a wide span's: its samples change with every tick, and working out its columns to compare
    // them would cost as much as painting them.
    if (!areaPending_ && (contents_.ShownSamples() > 0 || !shownStrokes_ ||
                          drawing_.Strokes(contents_, size()) != *shownStrokes_)) {
        changed += Mapping().area;
        areaPending_ = true;
    }
    if (!stripPending_ && !SameRange(contents_.Scale1X(), paintedX_)) {
        changed += rsn::ChartScaleXStrip(size());
        stripPending_ = true;
    }
    if (!changed.isEmpty()) {
        update(changed);
    }
}

void TDataChart::Paint(QPainter& painter) const {
    drawing_.Paint(painter, contents_, size(), palette());
}

QImage TDataChart::RenderImage() const {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    drawing_.Paint(painter, contents_, size(), palette());
    return image;
}

void TDataChart::paintEvent(QPaintEvent* event) {
    // A rectangle at a time, each the painter's clip: a clip of several rectangles takes every
    // fill off the quick path for plain rectangles, and filling the data area is most of a
    // repaint.
    QPainter painter(this);
    for (const QRect& exposed : event->region()) {
        painter.setClipRect(exposed);
        drawing_.Paint(painter, contents_, size(), palette(), exposed);
    }
    // What now shows the current ranges, and need not be repainted until they move.
    if (event->region().contains(rsn::ChartScaleXStrip(size()))) {
        paintedX_ = contents_.Scale1X();
    }
    if (event->region().contains(rect())) {
        paintedY_ = contents_.Scale1Y();
        paintedCurrent_ = CurrentRange();
    }
    // A paint of part of the data area leaves it showing strokes of two moments: unknown.
    const QRect area = Mapping().area;
    // Whatever of the area and the strip this paint could reach, it painted.
    areaPending_ = false;
    stripPending_ = false;
    if (event->region().contains(area)) {
        shownStrokes_ = drawing_.Strokes(contents_, size());
    } else if (event->region().intersects(area)) {
        shownStrokes_.reset();
    }
}

void TDataChart::mouseMoveEvent(QMouseEvent* event) {
    // The widget's own cursor: it shows only while the pointer is over the chart.
    if (Mapping().InDataArea(event->position().toPoint())) {
        setCursor(Qt::CrossCursor);
    } else {
        unsetCursor();
    }
    event->accept();
}

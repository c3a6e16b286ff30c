#include "data_chart.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace {

bool SameRange(const rsn::ScaleRange& a, const rsn::ScaleRange& b) {
    return a.RangeLow == b.RangeLow && a.RangeHigh == b.RangeHigh;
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

ChartMapping TDataChart::Mapping() const {
    return rsn::ChartMappingAt(contents_, size());
}

// update() rather than repaint(): the tick only asks for the picture, and Qt paints it when
// control returns to the event loop, which happens between any two ticks. Requests made while
// the chart is hidden cost nothing, which keeps headless runs fast. A tick that changes only the
// items (under a fixed X axis) repaints only the data area, and one that moves the X axis the X
// scale as well.
void TDataChart::RequestRepaint() {
    if (!isVisible()) {
        return;
    }
    if (!SameRange(contents_.Scale1Y(), paintedY_)) {
        update();
        return;
    }
    const QRect area = Mapping().area;
    if (SameRange(contents_.Scale1X(), paintedX_)) {
        update(area);
    } else {
        update(QRegion(area) + rsn::ChartScaleXStrip(size()));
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

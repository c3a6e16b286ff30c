#include "data_chart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

const char* const TDataChart::kCaptionY = "Membrain Charge (mV)";

namespace {

constexpr QSize kDesignSize(545, 278);

// Scale drawing, in pixels.
constexpr int kMajorTick = 5; // tick marks point away from the data area
constexpr int kMinorTick = 3;
constexpr int kLabelGap = 3;     // between a tick mark's end and its label
constexpr int kLabelSpaceX = 12; // least space between two X labels
constexpr int kLabelSpaceY = 8;  // and between two Y labels

// The caption's top-left corner, relative to the Y scale's top-left corner.
constexpr QPoint kCaptionOffsetY(-12, -22);

const QColor kNavy(0x00, 0x00, 0x80);

QColor FromBgr(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFFU), static_cast<int>((bgr >> 8) & 0xFFU),
                  static_cast<int>((bgr >> 16) & 0xFFU));
}

QPoint Rounded(QPointF p) {
    return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

} // namespace

TDataChart::TDataChart(QWidget* parent) : QWidget(parent) {
    resize(kDesignSize);
    setMouseTracking(true);                // the cursor follows the pointer without a button held
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers the whole widget
}

QSize TDataChart::sizeHint() const {
    return kDesignSize;
}

QFont TDataChart::ScaleFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

ChartMapping TDataChart::Mapping() const {
    const QRect area = rect().adjusted(kMarginLeft, kMarginTop, -kMarginRight, -kMarginBottom);
    return ChartMapping{area, Scale1X(), Scale1Y()};
}

// update() rather than repaint(): the tick only asks for the picture, and Qt paints it when
// control returns to the event loop, which happens between any two ticks. Requests made while
// the chart is hidden cost nothing, which keeps headless runs fast.
void TDataChart::ShowGraf() {
    update();
}

QImage TDataChart::RenderImage() const {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    Paint(painter);
    return image;
}

void TDataChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    Paint(painter);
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

void TDataChart::Paint(QPainter& painter) const {
    const ChartMapping map = Mapping();
    const QRect area = map.area;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (area.isEmpty()) {
        return;
    }
    painter.fillRect(area, Qt::white);

    // The frame line, along the outermost pixels of the data area.
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    const QFont font = ScaleFont();
    const QFontMetrics metrics(font);

    // Layer 1's X scale, at the bottom; labels in the window-text colour.
    painter.setFont(font);
    const auto ticksX = ScaleTicks(
        map.x, area.width(), [&](const QString& t) { return metrics.horizontalAdvance(t); },
        kLabelSpaceX);
    for (const ScaleTick& tick : ticksX) {
        const int px = static_cast<int>(std::lround(map.PixelX(tick.value)));
        const int length = tick.label.isEmpty() ? kMinorTick : kMajorTick;
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLine(px, area.bottom() + 1, px, area.bottom() + length);
        if (!tick.label.isEmpty()) {
            const int width = metrics.horizontalAdvance(tick.label);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(px - width / 2,
                             area.bottom() + kMajorTick + kLabelGap + metrics.ascent(), tick.label);
        }
    }

    // Layer 1's Y scale, at the left; labels bold and navy.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    painter.setFont(bold);
    const auto ticksY = ScaleTicks(
        map.y, area.height(), [&](const QString&) { return boldMetrics.height(); }, kLabelSpaceY);
    for (const ScaleTick& tick : ticksY) {
        const int py = static_cast<int>(std::lround(map.PixelY(tick.value)));
        const int length = tick.label.isEmpty() ? kMinorTick : kMajorTick;
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLine(area.left() - length, py, area.left() - 1, py);
        if (!tick.label.isEmpty()) {
            const int right = area.left() - kMajorTick - kLabelGap;
            const int width = boldMetrics.horizontalAdvance(tick.label);
            painter.setPen(kNavy);
            painter.drawText(right - width, py - boldMetrics.height() / 2 + boldMetrics.ascent(),
                             tick.label);
        }
    }
    // Its caption, left-justified from its top-left corner.
    const QPoint caption = area.topLeft() + kCaptionOffsetY;
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption.x(), caption.y() + metrics.ascent(), QString::fromLatin1(kCaptionY));

    // The items, in list order: a pen move sets the pen, a line runs from the pen to its point.
    painter.setClipRect(area);
    // Before the first pen move the pen is nowhere, and a line from it draws nothing.
    constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
    QPointF pen(kNowhere, kNowhere);
    uint32_t penColor = 0;
    painter.setPen(QPen(FromBgr(penColor), 1));
    const size_t count = ItemCount();
    for (size_t i = 0; i < count; ++i) {
        const rsn::ChartItem& item = Item(i);
        const QPointF to = map.Map(item.x, item.y);
        if (item.kind == rsn::ItemKind::DrawTo) {
            if (const auto line = map.Clip(pen, to)) {
                if (item.color != penColor) {
                    penColor = item.color;
                    painter.setPen(QPen(FromBgr(penColor), 1)); // solid, one pixel wide
                }
                painter.drawLine(Rounded(line->p1()), Rounded(line->p2()));
            }
        }
        pen = to;
    }
    painter.setClipping(false);
}

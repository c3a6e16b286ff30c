#include "data_chart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

const char* const TDataChart::kCaptionY = "Membrain Charge (mV)";

namespace {

constexpr QSize kDesignSize(545, 278);

// Scale drawing, in pixels.
constexpr int kMajorTick = 5; // tick marks point away from the data area
constexpr int kMinorTick = 3;
constexpr int kLabelGap = 3;     // between a tick mark's end and its label
constexpr int kLabelSpaceX = 20; // least space between two X labels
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

TDataChart::TDataChart(QWidget* parent) : QWidget(parent), font_(ScaleFont()), boldFont_(font_) {
    boldFont_.setBold(true);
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

bool TDataChart::BackgroundKey::operator==(const BackgroundKey& other) const {
    return size == other.size && y.RangeLow == other.y.RangeLow &&
           y.RangeHigh == other.y.RangeHigh && margin == other.margin && text == other.text &&
           pixelRatio == other.pixelRatio;
}

// Horizontal and vertical lines, such as scale ticks and the current's segments, are filled as
// one-pixel rectangles: unlike a line, a fill leaves the painter's pen alone, and changing the
// pen is what costs most when two colours alternate.
void TDataChart::Paint(QPainter& painter) const {
    const ChartMapping map = Mapping();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(0, 0, Background(map, painter.device()->devicePixelRatioF()));
    if (map.area.isEmpty()) {
        return;
    }
    PaintScaleX(painter, map);
    painter.setClipRect(map.area);
    PaintItems(painter, map);
    painter.setClipping(false);
}

const QImage& TDataChart::Background(const ChartMapping& map, qreal pixelRatio) const {
    const BackgroundKey key{size(), map.y, palette().color(QPalette::Button).rgb(),
                            palette().color(QPalette::WindowText).rgb(), pixelRatio};
    if (key == backgroundKey_ && !background_.isNull()) {
        return background_;
    }
    backgroundKey_ = key;
    background_ = QImage(size() * pixelRatio, QImage::Format_RGB32);
    background_.setDevicePixelRatio(pixelRatio);
    QPainter painter(&background_);
    painter.fillRect(rect(), QColor::fromRgb(key.margin));
    const QRect area = map.area;
    if (area.isEmpty()) {
        return background_;
    }
    painter.fillRect(area, Qt::white);

    // The frame line, along the outermost pixels of the data area.
    painter.fillRect(area.left(), area.top(), area.width(), 1, Qt::black);
    painter.fillRect(area.left(), area.bottom(), area.width(), 1, Qt::black);
    painter.fillRect(area.left(), area.top(), 1, area.height(), Qt::black);
    painter.fillRect(area.right(), area.top(), 1, area.height(), Qt::black);

    // Layer 1's Y scale, at the left: ticks in black, labels bold and navy.
    const QFontMetrics bold(boldFont_);
    painter.setFont(boldFont_);
    painter.setPen(kNavy);
    const auto ticks = ScaleTicks(
        map.y, area.height(), [&](const QString&) { return bold.height(); }, kLabelSpaceY);
    for (const ScaleTick& tick : ticks) {
        const int py = static_cast<int>(std::lround(map.PixelY(tick.value)));
        const int length = tick.label.isEmpty() ? kMinorTick : kMajorTick;
        painter.fillRect(area.left() - length, py, length, 1, Qt::black);
        if (!tick.label.isEmpty()) {
            const int right = area.left() - kMajorTick - kLabelGap;
            painter.drawText(right - bold.horizontalAdvance(tick.label),
                             py - bold.height() / 2 + bold.ascent(), tick.label);
        }
    }

    // Its caption, left-justified from its top-left corner.
    const QFontMetrics metrics(font_);
    const QPoint caption = area.topLeft() + kCaptionOffsetY;
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(key.text));
    painter.drawText(caption.x(), caption.y() + metrics.ascent(), QString::fromLatin1(kCaptionY));
    return background_;
}

// Layer 1's X scale, at the bottom: ticks in black, labels in the window-text colour. In the
// scrolling mode it moves on with every tick; its few label texts recur, so each is laid out and
// measured once (measuring shapes the text, which cost as much as the rest of the scale).
void TDataChart::PaintScaleX(QPainter& painter, const ChartMapping& map) const {
    const QRect area = map.area;
    const QFontMetrics metrics(font_);
    painter.setFont(font_);
    painter.setPen(palette().color(QPalette::WindowText));
    if (labelsX_.size() > 1000 || widthsX_.size() > 1000) {
        labelsX_.clear();
        widthsX_.clear();
    }
    auto width = [&](const QString& text) {
        auto found = widthsX_.constFind(text);
        if (found == widthsX_.cend()) {
            found = widthsX_.insert(text, metrics.horizontalAdvance(text));
        }
        return *found;
    };
    const auto ticks = ScaleTicks(map.x, area.width(), width, kLabelSpaceX);
    for (const ScaleTick& tick : ticks) {
        const int px = static_cast<int>(std::lround(map.PixelX(tick.value)));
        const int length = tick.label.isEmpty() ? kMinorTick : kMajorTick;
        painter.fillRect(px, area.bottom() + 1, 1, length, Qt::black);
        if (!tick.label.isEmpty()) {
            auto label = labelsX_.find(tick.label);
            if (label == labelsX_.end()) {
                label = labelsX_.insert(tick.label, QStaticText(tick.label));
                label->setTextFormat(Qt::PlainText);
                label->prepare(QTransform(), font_);
            }
            painter.drawStaticText(px - width(tick.label) / 2,
                                   area.bottom() + kMajorTick + kLabelGap, *label);
        }
    }
}

// The items in list order: a pen move sets the pen position, a line runs from it to its point.
// Before the first pen move the pen is nowhere, and a line from there draws nothing.
void TDataChart::PaintItems(QPainter& painter, const ChartMapping& map) const {
    constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
    QPointF pen(kNowhere, kNowhere);
    std::optional<uint32_t> penColor;
    const size_t count = ItemCount();
    for (size_t i = 0; i < count; ++i) {
        const rsn::ChartItem& item = Item(i);
        const QPointF to = map.Map(item.x, item.y);
        if (item.kind == rsn::ItemKind::DrawTo) {
            if (const auto line = map.Clip(pen, to)) {
                const QPoint a = Rounded(line->p1());
                const QPoint b = Rounded(line->p2());
                if (a.x() == b.x() || a.y() == b.y()) {
                    painter.fillRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                                           QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                                     FromBgr(item.color));
                } else {
                    if (penColor != item.color) {
                        penColor = item.color;
                        painter.setPen(QPen(FromBgr(item.color), 1)); // solid, one pixel wide
                    }
                    painter.drawLine(a, b);
                }
            }
        }
        pen = to;
    }
}

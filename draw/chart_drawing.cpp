#include "chart_drawing.h"

#include "draw/scale_font.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

namespace rsn {

namespace {

// Scale drawing, in pixels.
constexpr int kMajorTick = 5; // tick marks point away from the data area
constexpr int kMinorTick = 3;
constexpr int kLabelGap = 3;     // between a tick mark's end and its label
constexpr int kLabelSpaceX = 20; // least space between two X labels
constexpr int kLabelSpaceY = 8;  // and between two Y labels

// The caption's top-left corner, relative to the Y scale's top-left corner.
constexpr QPoint kCaptionOffsetY(-12, -22);

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00); // the current's labels, as its trace is red

// The current scale's caption: its right end this far in from the chart's right edge.
constexpr int kCaptionInsetCurrent = 4;

QColor FromBgr(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFFU), static_cast<int>((bgr >> 8) & 0xFFU),
                  static_cast<int>((bgr >> 16) & 0xFFU));
}

// std::lround for a coordinate inside the chart (well within int), without a library call.
int RoundedCoordinate(double value) {
    int whole = static_cast<int>(value); // towards zero
    const double rest = value - whole;   // exact
    whole += rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0;
    return whole;
}

QPoint Rounded(QPointF p) {
    return {RoundedCoordinate(p.x()), RoundedCoordinate(p.y())};
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The label with every figure replaced by 0.
QString FiguresAsZeros(QString label) {
    for (QChar& c : label) {
        if (IsDigit(c)) {
            c = QLatin1Char('0');
        }
    }
    return label;
}

// Whether every scale label is as wide as the same label with its figures as zeros: every figure,
// and every pair of label characters (kerning), as wide as with zeros in place of the figures.
bool FiguresAlike(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString characters = QStringLiteral("0123456789.\u2212");
    for (const QChar a : characters) {
        if (metrics.horizontalAdvance(a) != metrics.horizontalAdvance(FiguresAsZeros(a))) {
            return false;
        }
        for (const QChar b : characters) {
            const QString pair = QString(a) + b;
            if (metrics.horizontalAdvance(pair) !=
                metrics.horizontalAdvance(FiguresAsZeros(pair))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

ChartMapping ChartMappingAt(const ChartContents& contents, QSize size) {
    const QRect area =
        QRect(QPoint(0, 0), size)
            .adjusted(kChartMarginLeft, kChartMarginTop, -kChartMarginRight, -kChartMarginBottom);
    return ChartMapping{area, contents.Scale1X(), contents.Scale1Y()};
}

ChartMapping ChartCurrentMappingAt(const ChartContents& contents, QSize size) {
    ChartMapping map = ChartMappingAt(contents, size);
    if (contents.CurrentAxis()) {
        map.y = contents.ScaleY(2);
    }
    return map;
}

QRect ChartScaleXStrip(QSize size) {
    const int top = size.height() - kChartMarginBottom;
    return {0, top, size.width(), size.height() - top};
}

QFont ChartScaleFont() {
    return PixelFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
                     13);
}

ChartDrawing::ChartDrawing() : font_(ChartScaleFont()), boldFont_(font_) {
    boldFont_.setBold(true);
}

bool ChartDrawing::BackgroundKey::operator==(const BackgroundKey& other) const {
    const bool sameCurrent = current.has_value() == other.current.has_value() &&
                             (!current || (current->RangeLow == other.current->RangeLow &&
                                           current->RangeHigh == other.current->RangeHigh));
    return size == other.size && y.RangeLow == other.y.RangeLow &&
           y.RangeHigh == other.y.RangeHigh && sameCurrent && margin == other.margin &&
           text == other.text && pixelRatio == other.pixelRatio;
}

// Horizontal and vertical lines, such as scale ticks and the current's segments, are filled as
// one-pixel rectangles: unlike a line, a fill leaves the painter's pen alone, and changing the
// pen is what costs most when two colours alternate.
void ChartDrawing::Paint(QPainter& painter, const ChartContents& contents, QSize size,
                         const QPalette& palette) {
    Paint(painter, contents, size, palette, QRect(QPoint(0, 0), size));
}

void ChartDrawing::Paint(QPainter& painter, const ChartContents& contents, QSize size,
                         const QPalette& palette, const QRect& exposed) {
    const ChartMapping map = ChartMappingAt(contents, size);
    const QColor text = palette.color(QPalette::WindowText);
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    std::optional<ScaleRange> current;
    if (contents.CurrentAxis()) {
        current = contents.ScaleY(2);
    }
    const BackgroundKey key{size,       map.y,     current, palette.color(QPalette::Button).rgb(),
                            text.rgb(), pixelRatio};
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect& area = map.area;
    if (area.isEmpty()) { // too small for a data area: margin colour alone
        painter.fillRect(exposed & QRect(QPoint(0, 0), size), QColor::fromRgb(key.margin));
        return;
    }
    UpdateBackground(map, key);

    const QRect shown = exposed & QRect(QPoint(0, 0), size);
    // The margins come from the background: filled with their colour, and copied only where
    // the background has more on them (a fill writes half the memory of a copy). The data area,
    // white in its frame, is filled afresh.
    const auto margins = MarginRects(size, area);
    for (size_t i = 0; i < margins.size(); ++i) {
        const QRect part = shown & margins[i];
        if (part.isEmpty()) {
            continue;
        }
        const QPoint origin = margins[i].topLeft(); // of the margin's strip of the background
        if (pixelRatio == 1) {
            painter.fillRect(part, QColor::fromRgb(key.margin));
            const QRect inked = part & marginInk_[i];
            if (!inked.isEmpty()) {
                painter.drawImage(inked.topLeft(), background_[i], inked.translated(-origin));
            }
        } else {
            painter.drawImage(QRectF(part), background_[i],
                              QRectF(QPointF(part.topLeft() - origin) * pixelRatio,
                                     QSizeF(part.size()) * pixelRatio));
        }
    }
    if (shown.intersects(ChartScaleXStrip(size))) {
        PaintScaleX(painter, map, text, key);
    }
    if (shown.intersects(area)) {
        PaintFramedArea(painter, area);
        // Every item stays within the data area by itself: lines are cut at its edges first,
        // and a one-pixel line from a to b stays within the rectangle of its ends.
        PaintItems(painter, contents, size);
    }
}

// The white data area and its frame line, along its outermost pixels.
void ChartDrawing::PaintFramedArea(QPainter& painter, const QRect& area) {
    painter.fillRect(area, Qt::white);
    painter.fillRect(area.left(), area.top(), area.width(), 1, Qt::black);
    painter.fillRect(area.left(), area.bottom(), area.width(), 1, Qt::black);
    painter.fillRect(area.left(), area.top(), 1, area.height(), Qt::black);
    painter.fillRect(area.right(), area.top(), 1, area.height(), Qt::black);
}

void ChartDrawing::UpdateBackground(const ChartMapping& map, const BackgroundKey& key) {
    if (key == backgroundKey_ && !background_[0].isNull()) {
        return;
    }
    backgroundKey_ = key;
    // Only the margins of the background are ever shown: each is drawn into a strip of its own,
    // the whole background drawn moved so that the strip's corner is at its origin.
    const auto margins = MarginRects(key.size, map.area);
    for (size_t i = 0; i < margins.size(); ++i) {
        QImage& strip = background_[i];
        strip = QImage((margins[i].isEmpty() ? QSize(1, 1) : margins[i].size()) * key.pixelRatio,
                       QImage::Format_RGB32);
        strip.setDevicePixelRatio(key.pixelRatio);
        {
            QPainter painter(&strip);
            painter.translate(-margins[i].topLeft());
            PaintBackground(painter, map, key);
        }
        if (key.pixelRatio == 1) {
            marginInk_[i] =
                margins[i].isEmpty()
                    ? QRect()
                    : InkBounds(strip, strip.rect(), key.margin).translated(margins[i].topLeft());
        }
    }
}

void ChartDrawing::PaintBackground(QPainter& painter, const ChartMapping& map,
                                   const BackgroundKey& key) {
    painter.fillRect(QRect(QPoint(0, 0), key.size), QColor::fromRgb(key.margin));
    const QRect area = map.area;
    if (area.isEmpty()) {
        return;
    }
    PaintFramedArea(painter, area);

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
    painter.drawText(caption.x(), caption.y() + metrics.ascent(),
                     QString::fromLatin1(kChartCaptionY));
    if (key.current) {
        ChartMapping current = map;
        current.y = *key.current;
        PaintScaleCurrent(painter, current, key.size, key.text);
    }
}

// The current's scale, at the right: ticks in black pointing right, labels bold and maroon
// left-justified beyond them; its caption right-justified above the data area's right end.
void ChartDrawing::PaintScaleCurrent(QPainter& painter, const ChartMapping& current, QSize size,
                                     QRgb text) {
    const QRect area = current.area;
    const QFontMetrics bold(boldFont_);
    painter.setFont(boldFont_);
    painter.setPen(kMaroon);
    const auto ticks = ScaleTicks(
        current.y, area.height(), [&](const QString&) { return bold.height(); }, kLabelSpaceY);
    for (const ScaleTick& tick : ticks) {
        const int py = static_cast<int>(std::lround(current.PixelY(tick.value)));
        const int length = tick.label.isEmpty() ? kMinorTick : kMajorTick;
        painter.fillRect(area.right() + 1, py, length, 1, Qt::black);
        if (!tick.label.isEmpty()) {
            painter.drawText(area.right() + 1 + kMajorTick + kLabelGap,
                             py - bold.height() / 2 + bold.ascent(), tick.label);
        }
    }
    const QFontMetrics metrics(font_);
    const QString caption = QString::fromLatin1(kChartCaptionCurrent);
    const int top = area.top() + kCaptionOffsetY.y();
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(text));
    painter.drawText(size.width() - kCaptionInsetCurrent - metrics.horizontalAdvance(caption),
                     top + metrics.ascent(), caption);
}

std::array<QRect, 4> ChartDrawing::MarginRects(QSize size, const QRect& area) {
    return {{
        {0, 0, size.width(), area.top()},
        {0, area.top(), area.left(), area.height()},
        {area.right() + 1, area.top(), size.width() - area.right() - 1, area.height()},
        {0, area.bottom() + 1, size.width(), size.height() - area.bottom() - 1},
    }};
}

// Layer 1's X scale, at the bottom: ticks in black, labels in the window-text colour. In the
// scrolling mode it moves on with every tick; its few label texts recur, so each is laid out and
// measured once (measuring shapes the text, which cost as much as the rest of the scale), and
// drawn once into a picture of its ink that later paints copy wherever the label lands on bare
// margin, as it does away from the Y scale: the same pixels as drawing the text there, without
// blending every glyph again.
void ChartDrawing::PaintScaleX(QPainter& painter, const ChartMapping& map, const QColor& text,
                               const BackgroundKey& key) {
    const QRgb margin = key.margin;
    const QRect area = map.area;
    painter.setFont(font_);
    painter.setPen(text);
    if (labelsX_.size() > 1000 || widthsX_.size() > 1000) {
        labelsX_.clear();
        widthsX_.clear();
    }
    if (inkMargin_ != margin || inkText_ != text.rgb()) {
        inkMargin_ = margin;
        inkText_ = text.rgb();
        for (LabelX& label : labelsX_) {
            label.inked = false;
        }
    }
    // Choosing the step measures labels that are never drawn, new ones at every tick of a
    // scrolling axis; where figures are all alike, one width serves every label of that shape.
    if (!figuresAlike_) {
        figuresAlike_ = FiguresAlike(font_);
    }
    auto width = [&](const QString& label) {
        const QString key = *figuresAlike_ ? FiguresAsZeros(label) : label;
        auto found = widthsX_.constFind(key);
        if (found == widthsX_.cend()) {
            found = widthsX_.insert(key, QFontMetrics(font_).horizontalAdvance(label));
        }
        return *found;
    };
    // Copies are made only where one device pixel is one chart pixel.
    const bool copies = painter.device()->devicePixelRatioF() == 1 && key.pixelRatio == 1;
    const QRect whole(QPoint(0, 0), key.size);
    QRect lastInk; // of the label drawn before, which a copy must not cover
    const auto ticks = ScaleTicks(map.x, area.width(), width, kLabelSpaceX);
    // The tick marks, black and below the labels' rows, all in one call: on a scrolling axis
    // each call's way through the painter costs far more than its few pixels.
    std::array<QRect, 64> marks;
    size_t markCount = 0;
    auto drawMarks = [&] {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRects(marks.data(), static_cast<int>(markCount));
        painter.restore();
        markCount = 0;
    };
    for (const ScaleTick& tick : ticks) {
        const int px = static_cast<int>(std::lround(map.PixelX(tick.value)));
        const int length = tick.label.isEmpty() ? kMinorTick : kMajorTick;
        marks[markCount++] = QRect(px, area.bottom() + 1, 1, length);
        if (markCount == marks.size()) {
            drawMarks();
        }
        if (tick.label.isEmpty()) {
            continue;
        }
        auto label = labelsX_.find(tick.label);
        if (label == labelsX_.end()) {
            label = labelsX_.insert(tick.label, LabelX());
            label->text.setText(tick.label);
            label->text.setTextFormat(Qt::PlainText);
            label->text.prepare(QTransform(), font_);
        }
        const QPoint at(px - width(tick.label) / 2, area.bottom() + kMajorTick + kLabelGap);
        if (copies && !label->inked) {
            InkLabel(*label, text);
        }
        const QRect ink = label->ink.rect().translated(at + label->inkOffset);
        // The copy stands for the text only where the text would have been drawn on bare
        // margin: below the tick marks, clear of the label before, and clear of what the
        // background has on the margin below the data area.
        const bool copy = copies && label->inkUsable && ink.top() > area.bottom() + kMajorTick &&
                          whole.contains(ink) && !ink.intersects(lastInk) &&
                          !ink.intersects(marginInk_[kBottomMargin]);
        if (copy) {
            painter.drawImage(ink.topLeft(), label->ink);
        } else {
            painter.drawStaticText(at, label->text);
        }
        lastInk = label->inkUsable ? ink : QRect(whole);
    }
    drawMarks();
}

// Draws the label onto margin colour with room around it and keeps the pixels its ink changed.
// A label whose ink reaches the edge of that room, or has none, is never copied.
void ChartDrawing::InkLabel(LabelX& label, const QColor& text) const {
    constexpr int kRoom = 8;
    const QSizeF size = label.text.size();
    QImage canvas(static_cast<int>(std::ceil(size.width())) + 2 * kRoom,
                  static_cast<int>(std::ceil(size.height())) + 2 * kRoom, QImage::Format_RGB32);
    canvas.fill(inkMargin_);
    {
        QPainter painter(&canvas);
        painter.setFont(font_);
        painter.setPen(text);
        painter.drawStaticText(kRoom, kRoom, label.text);
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (row[x] != inkMargin_) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    label.inked = true;
    label.inkUsable = !ink.isEmpty() && canvas.rect().adjusted(1, 1, -1, -1).contains(ink);
    label.ink = label.inkUsable ? canvas.copy(ink) : QImage();
    label.inkOffset = ink.topLeft() - QPoint(kRoom, kRoom);
}

QRect ChartDrawing::InkBounds(const QImage& image, const QRect& rect, QRgb colour) {
    QRect ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int left = rect.left();
        while (left <= rect.right() && row[left] == colour) {
            ++left;
        }
        if (left > rect.right()) {
            continue;
        }
        int right = rect.right();
        while (row[right] == colour) {
            --right;
        }
        ink |= QRect(left, y, right - left + 1, 1);
    }
    return ink;
}

namespace {

// A rectangle of whole pixels by its edges (all included), for the few comparisons and unions
// made per drawing item, which QRect makes out of line.
struct PixelBox {
    int left;
    int top;
    int right;
    int bottom;

    bool Intersects(const PixelBox& other) const {
        return left <= other.right && other.left <= right && top <= other.bottom &&
               other.top <= bottom;
    }
    // Whether the two together make one box: in the same rows and touching or overlapping side
    // by side, or in the same columns one above the other.
    bool Joins(const PixelBox& other) const {
        if (top == other.top && bottom == other.bottom) {
            return other.left <= right + 1 && other.right >= left - 1;
        }
        if (left == other.left && right == other.right) {
            return other.top <= bottom + 1 && other.bottom >= top - 1;
        }
        return false;
    }
    void Unite(const PixelBox& other) {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
    QRect Rect() const { return {QPoint(left, top), QPoint(right, bottom)}; }
};

// Opaque fills whose drawing is put off so that runs of them can go as one: a level current or a
// resting potential is a chain of one-pixel segments, one per tick, each starting where the one
// before ended. The fills held are pairwise disjoint, and each is drawn before anything that
// overlaps it, so the order they are finally drawn in does not show: the pixels are those of
// drawing every segment as it comes.
class HeldFills {
public:
    explicit HeldFills(std::vector<ItemStroke>& strokes) : strokes_(strokes) {}
    ~HeldFills() { DrawAll(); }
    HeldFills(const HeldFills&) = delete;
    HeldFills& operator=(const HeldFills&) = delete;

    void Fill(const PixelBox& box, uint32_t color) {
        for (size_t i = 0; i < count_; ++i) {
            Held& held = held_[i];
            if (held.color == color && held.box.Joins(box) && !OverlapsOthers(box, i)) {
                held.box.Unite(box);
                return;
            }
        }
        DrawOverlapping(box);
        if (count_ == kMostHeld) {
            Draw(0);
        }
        held_[count_++] = Held{box, color};
    }

    // Draws every held fill that overlaps `box`, before something is drawn there.
    void DrawOverlapping(const PixelBox& box) {
        for (size_t i = count_; i-- > 0;) {
            if (held_[i].box.Intersects(box)) {
                Draw(i);
            }
        }
    }

    void DrawAll() {
        while (count_ > 0) {
            Draw(count_ - 1);
        }
    }

private:
    struct Held {
        PixelBox box;
        uint32_t color = 0;
    };
    static constexpr size_t kMostHeld = 4;

    bool OverlapsOthers(const PixelBox& box, size_t except) const {
        for (size_t i = 0; i < count_; ++i) {
            if (i != except && held_[i].box.Intersects(box)) {
                return true;
            }
        }
        return false;
    }

    void Draw(size_t index) {
        strokes_.push_back(ItemStroke{false, held_[index].box.Rect(), {}, held_[index].color});
        held_[index] = held_[--count_];
    }

    std::vector<ItemStroke>& strokes_;
    std::array<Held, kMostHeld> held_{};
    size_t count_ = 0;
};

} // namespace

namespace {

// The pixel rows a trace covers in each pixel column of the data area: the least and greatest
// value of the polyline through its points over the column's width (from half a pixel left of
// its centre to half a pixel right), mapped to rows. Its extremes lie at its points or where it
// crosses a column's edge, and the column on each side of an edge takes the value there, so
// neighbouring columns join and no point, however narrow its peak, is lost between pixels. Points
// come as a pixel X and a data value: the Y mapping is monotonic, so only each column's two
// extremes are mapped, once all points are in, not every point.
class ColumnEnvelope {
public:
    // Columns beyond the data area's neighbours count as those neighbours (see Column): what is
    // left of the area enters it across its left edge, at the value there.
    static constexpr int kBeyond = 2;

    explicit ColumnEnvelope(const QRect& area)
        : left_(area.left()), width_(area.width()),
          least_(static_cast<size_t>(area.width() + 2 * kBeyond), kNone),
          greatest_(static_cast<size_t>(area.width() + 2 * kBeyond), -kNone) {}

    // The column of a pixel X, within kBeyond of the area.
    int Column(double x) const {
        return RoundedCoordinate(
            std::clamp(x, double(left_ - kBeyond), double(left_ + width_ - 1 + kBeyond)));
    }

    // A point of the polyline in its column: all of a segment that stays in one column.
    void Include(int column, double value) {
        const int offset = column - left_ + kBeyond; // within 0..width + 2 kBeyond - 1
        const auto index = static_cast<size_t>(offset);
        least_[index] = std::min(least_[index], value);
        greatest_[index] = std::max(greatest_[index], value);
    }

    // A segment from (x0, value0) in column0 to value1 in column1, x0 < x1: its ends in
    // their columns, and the values where it crosses the edges between, on both sides of each.
    // perPixel is 1 / (x1 - x0), worked out once for segments all as wide.
    void Segment(double x0, double value0, int column0, double value1, int column1,
                 double perPixel) {
        Include(column0, value0);
        Include(column1, value1);
        const double slope = (value1 - value0) * perPixel;
        for (int edge = column0; edge < column1; ++edge) {
            const double at = value0 + slope * (edge + 0.5 - x0);
            Include(edge, at);
            Include(edge + 1, at);
        }
    }

    // Each column's rows within the data area as a fill of `color`, a run of columns with the
    // same rows as one fill. A value that is not finite is no point.
    void AppendFills(const ChartMapping& map, uint32_t color,
                     std::vector<ItemStroke>& strokes) const {
        const QRect& area = map.area;
        QRect run;
        bool running = false; // run holds columns not yet appended
        auto flush = [&] {
            if (running) {
                strokes.push_back(ItemStroke{false, run, {}, color});
                running = false;
            }
        };
        // The Y mapping as a product, not the mapping's quotient: a division per column costs
        // more than the rest of the column. Greater values lie higher, on smaller rows.
        const double low = map.y.RangeLow;
        const double scale = (area.top() - area.bottom()) / (map.y.RangeHigh - low);
        if (!std::isfinite(scale) || scale == 0) {
            return;
        }
        const bool upwards = scale < 0;
        auto rowOf = [&](double value) { return area.bottom() + (value - low) * scale; };
        for (int i = 0; i < width_; ++i) {
            const int offset = i + kBeyond;
            const auto index = static_cast<size_t>(offset);
            const double least = least_[index];
            const double greatest = greatest_[index];
            if (!(least <= greatest) || !std::isfinite(least) || !std::isfinite(greatest)) {
                flush();
                continue;
            }
            const double a = rowOf(upwards ? greatest : least);
            const double b = rowOf(upwards ? least : greatest);
            // Rounded within reach of the area's rows, whatever the values.
            const int top = std::max(RoundedCoordinate(std::max(a, area.top() - 1.0)), area.top());
            const int bottom =
                std::min(RoundedCoordinate(std::min(b, area.bottom() + 1.0)), area.bottom());
            if (!(a <= b) || top > bottom) {
                flush();
                continue;
            }
            const int column = left_ + i;
            if (running && run.top() == top && run.bottom() == bottom) {
                run.setRight(column);
            } else {
                flush();
                run = QRect(QPoint(column, top), QPoint(column, bottom));
                running = true;
            }
        }
        flush();
    }

private:
    static constexpr double kNone = std::numeric_limits<double>::infinity();

    int left_;
    int width_;
    std::vector<double> least_; // by column, from kBeyond columns left of the area
    std::vector<double> greatest_;
};

} // namespace

// The shown samples as two polylines, the current in red beneath the potential in blue: sample k
// runs from X - 1 to X, the current level across it, the potential from before the step to after
// it, and the next sample goes on from there (a jump at X, where they differ, stays in X's
// column). Several samples share a column at a wide span: a sample within one column adds its
// values to it and nothing more, which is most of them.
void ChartDrawing::AppendSampleColumns(const ChartContents& contents, const ChartMapping& map,
                                       const ChartMapping& currentMap,
                                       std::vector<ItemStroke>& strokes) {
    const size_t count = std::min(contents.ShownSamples(), contents.SampleCount());
    const double firstX = contents.NewestSampleX() - static_cast<double>(count);
    if (map.area.isEmpty() || count == 0 || !std::isfinite(map.PixelX(firstX))) {
        return;
    }
    ColumnEnvelope current(map.area);
    ColumnEnvelope potential(map.area);
    // Pixel X as a product, as the rows are (see AppendFills).
    const double scale = (map.area.right() - map.area.left()) / (map.x.RangeHigh - map.x.RangeLow);
    auto pixelOf = [&](double x) { return map.area.left() + (x - map.x.RangeLow) * scale; };
    const double perPixel = 1 / scale; // a sample is one unit of X wide
    double x = firstX;
    double fromPixel = pixelOf(x);
    int fromColumn = current.Column(fromPixel);
    contents.ForEachSample(contents.SampleCount() - count, [&](const TraceSample& sample) {
        x += 1;
        const double toPixel = pixelOf(x);
        const int toColumn = current.Column(toPixel);
        if (toColumn == fromColumn) {
            current.Include(toColumn, sample.I);
            potential.Include(toColumn, sample.fromV);
            potential.Include(toColumn, sample.v);
        } else {
            current.Segment(fromPixel, sample.I, fromColumn, sample.I, toColumn, perPixel);
            potential.Segment(fromPixel, sample.fromV, fromColumn, sample.v, toColumn, perPixel);
        }
        fromPixel = toPixel;
        fromColumn = toColumn;
    });
    current.AppendFills(currentMap, kRed, strokes);
    potential.AppendFills(map, kBlue, strokes);
}

// The items in list order: a pen move sets the pen position, a line runs from it to its point.
// Before the first pen move the pen is nowhere, and a line from there draws nothing.
const std::vector<ItemStroke>& ChartDrawing::Strokes(const ChartContents& contents, QSize size) {
    const ChartMapping map = ChartMappingAt(contents, size);
    if (strokesFor_ && strokesFor_->identity == contents.Identity() &&
        strokesFor_->revision == contents.Revision() && strokesFor_->area == map.area) {
        return strokes_; // the ranges are the contents' own, and change their revision
    }
    strokes_.clear();
    {
        constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
        QPointF pen(kNowhere, kNowhere);
        HeldFills fills(strokes_);
        const bool currentAxis = contents.CurrentAxis();
        const ChartMapping currentMap = ChartCurrentMappingAt(contents, size);
        contents.ForEachItem([&](const ChartItem& item) {
            const QPointF to = currentAxis && item.color == kRed ? currentMap.Map(item.x, item.y)
                                                                 : map.Map(item.x, item.y);
            if (item.kind == ItemKind::DrawTo) {
                if (const auto line = map.Clip(pen, to)) {
                    const QPoint a = Rounded(line->p1());
                    const QPoint b = Rounded(line->p2());
                    const PixelBox bounds{std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                          std::max(a.x(), b.x()), std::max(a.y(), b.y())};
                    if (a.x() == b.x() || a.y() == b.y()) {
                        fills.Fill(bounds, item.color);
                    } else {
                        // A one-pixel line stays within the rectangle of its ends.
                        fills.DrawOverlapping(bounds);
                        strokes_.push_back(ItemStroke{true, bounds.Rect(), {a, b}, item.color});
                    }
                }
            }
            pen = to;
        });
    } // the fills still held go last
    columnsFrom_ = strokes_.size();
    if (contents.ShownSamples() > 0) {
        AppendSampleColumns(contents, map, ChartCurrentMappingAt(contents, size), strokes_);
    }
    strokesFor_ = StrokesKey{contents.Identity(), contents.Revision(), map.area};
    return strokes_;
}

void ChartDrawing::PaintItems(QPainter& painter, const ChartContents& contents, QSize size) {
    std::optional<uint32_t> penColor;
    const std::vector<ItemStroke>& strokes = Strokes(contents, size);
    const auto columnsFrom = static_cast<std::ptrdiff_t>(columnsFrom_);
    for (const ItemStroke& stroke : std::span(strokes.begin(), strokes.begin() + columnsFrom)) {
        if (!stroke.line) {
            painter.fillRect(stroke.bounds, FromBgr(stroke.color));
            continue;
        }
        if (penColor != stroke.color) {
            penColor = stroke.color;
            painter.setPen(QPen(FromBgr(stroke.color), 1)); // solid, one pixel wide
        }
        painter.drawLine(stroke.ends);
    }
    // The samples' columns, hundreds of one-pixel fills: each colour's run of them in one call,
    // as a call's way through the painter costs far more than its few pixels.
    std::array<QRect, 128> rects;
    size_t count = 0;
    uint32_t color = 0;
    auto draw = [&] {
        if (count > 0) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(FromBgr(color));
            painter.drawRects(rects.data(), static_cast<int>(count));
            painter.restore();
            count = 0;
        }
    };
    for (const ItemStroke& stroke : std::span(strokes.begin() + columnsFrom, strokes.end())) {
        if (count == rects.size() || (count > 0 && stroke.color != color)) {
            draw();
        }
        color = stroke.color;
        rects[count++] = stroke.bounds;
    }
    draw();
    PaintNewestMark(painter, contents, size);
}

// A paused run's newest point at a wide span: a magenta ring about the potential after its
// newest sample, within the data area.
void ChartDrawing::PaintNewestMark(QPainter& painter, const ChartContents& contents, QSize size) {
    if (!contents.NewestMarked() || contents.ShownSamples() == 0 || contents.SampleCount() == 0) {
        return;
    }
    const ChartMapping map = ChartMappingAt(contents, size);
    const TraceSample& newest = contents.Sample(contents.SampleCount() - 1);
    const QPointF at = map.Map(contents.NewestSampleX(), newest.v);
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || !map.InDataArea(Rounded(at))) {
        return;
    }
    painter.save();
    painter.setClipRect(map.area, Qt::IntersectClip);
    painter.setPen(QPen(QColor(kNewestMark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(Rounded(at), kNewestMarkRadius, kNewestMarkRadius);
    painter.restore();
}

} // namespace rsn

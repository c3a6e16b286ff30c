#pragma once
// The chart's picture, drawn from its contents with QtGui alone: the margins, the data area with
// its frame, layer 1's scales, every drawing item in list order and then the shown samples,
// clipped to the data area. The chart widget and the headless simulator's pictures both draw
// through it.

#include "draw/chart_mapping.h"
#include "trace/chart_contents.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLine>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace rsn {

// The chart's size in the window, and the size of its pictures.
inline constexpr QSize kChartDefaultSize(545, 278);

// Space around the data area, in pixels.
inline constexpr int kChartMarginLeft = 50;
inline constexpr int kChartMarginRight = 50;
inline constexpr int kChartMarginTop = 20;
inline constexpr int kChartMarginBottom = 40;

// The caption of the Y scale; the X scale has none. Spelt as the window has always shown it to
// its users.
inline constexpr const char* kChartCaptionY = "Membrain Charge (mV)";
// The caption of the current's own scale, at the right, while the chart has one.
inline constexpr const char* kChartCaptionCurrent = "Input Current (pA)";

// The data area of a chart of `size`, with layer 1's ranges over it.
ChartMapping ChartMappingAt(const ChartContents& contents, QSize size);
// The same with the current's range up it: layer 2's while the chart has a current axis, else
// layer 1's, which the current then shares.
ChartMapping ChartCurrentMappingAt(const ChartContents& contents, QSize size);

// What of a chart of `size` a tick that moves the X range changes besides the data area: the
// X scale below it, across the whole width.
QRect ChartScaleXStrip(QSize size);

// The font of the chart's scale labels and caption: "MS Sans Serif" 13 pixels high, or the first
// of its substitutes that is installed.
QFont ChartScaleFont();

// The mark of a paused run's newest point at a wide span: a ring of this colour and radius.
inline constexpr QRgb kNewestMark = 0xFFFF00FF; // magenta
inline constexpr int kNewestMarkRadius = 4;

// What the items come to in pixels, in the order they are drawn: a one-pixel line, or a fill
// (level and upright lines, and runs of them joined).
struct ItemStroke {
    bool line;
    QRect bounds; // the pixels a fill covers; a line stays within them
    QLine ends;   // a line's end pixels
    uint32_t color;
    bool operator==(const ItemStroke&) const = default;
};

// Draws charts and keeps what stays the same from one picture to the next: the background (the
// margins, the framed data area, the Y scale and its caption), the laid-out X labels and the
// items' strokes for the contents' latest revision.
class ChartDrawing {
public:
    ChartDrawing();

    // Paints the chart of `size` from (0, 0) onto the painter's device: the margins in the
    // palette's button colour, the X labels and the caption in its window-text colour.
    void Paint(QPainter& painter, const ChartContents& contents, QSize size,
               const QPalette& palette);
    // The same for what shows through `exposed` only, for a repaint of part of the chart: what
    // lies wholly outside it (the X scale, a margin) is skipped; what it cuts through is painted
    // whole, and the device's own clip (a widget's paint region) keeps it in.
    void Paint(QPainter& painter, const ChartContents& contents, QSize size,
               const QPalette& palette, const QRect& exposed);

    // The items' strokes in a chart of `size`, worked out once for each revision of the
    // contents: a view compares them with what it last painted to tell whether the data area's
    // pixels changed.
    const std::vector<ItemStroke>& Strokes(const ChartContents& contents, QSize size);

private:
    // What the background depends on.
    struct BackgroundKey {
        QSize size;
        ScaleRange y{0, 0};
        std::optional<ScaleRange> current;
        QRgb margin = 0;
        QRgb text = 0;
        qreal pixelRatio = 0;
        bool operator==(const BackgroundKey& other) const;
    };

    // The background's margins, drawn once and kept until the size, the Y ranges or the colours
    // change.
    void UpdateBackground(const ChartMapping& map, const BackgroundKey& key);
    // The whole background: margin colour, the framed data area, the Y scales and the caption.
    void PaintBackground(QPainter& painter, const ChartMapping& map, const BackgroundKey& key);
    // The current's own scale at the right of the data area, and its caption.
    void PaintScaleCurrent(QPainter& painter, const ChartMapping& current, QSize size, QRgb text);
    static void PaintFramedArea(QPainter& painter, const QRect& area);
    // An X label: laid out once, and its ink drawn once on margin colour for copying.
    struct LabelX {
        QStaticText text;
        QImage ink;         // the pixels the text changes, within their bounding rectangle
        QPoint inkOffset;   // where that rectangle lies from the label's top-left corner
        bool inked = false; // ink and inkOffset are made, for inkMargin_ and inkText_
        bool inkUsable = false;
    };

    void PaintScaleX(QPainter& painter, const ChartMapping& map, const QColor& text,
                     const BackgroundKey& key);
    void InkLabel(LabelX& label, const QColor& text) const;
    // The margins around `area`: above, left, right, below (the X scale's strip).
    static std::array<QRect, 4> MarginRects(QSize size, const QRect& area);
    static constexpr size_t kBottomMargin = 3;
    // The bounding rectangle of the pixels in `rect` (inside the image) not of the colour.
    static QRect InkBounds(const QImage& image, const QRect& rect, QRgb colour);
    void PaintItems(QPainter& painter, const ChartContents& contents, QSize size);
    static void PaintNewestMark(QPainter& painter, const ChartContents& contents, QSize size);
    // The shown samples' strokes: each pixel column of each trace a fill from its least to its
    // greatest value there.
    static void AppendSampleColumns(const ChartContents& contents, const ChartMapping& map,
                                    const ChartMapping& currentMap,
                                    std::vector<ItemStroke>& strokes);

    QFont font_;
    QFont boldFont_;
    BackgroundKey backgroundKey_;
    std::array<QImage, 4> background_; // its strip on each margin of MarginRects, in that order
    std::array<QRect, 4> marginInk_;   // what the background has on each margin, at pixel ratio 1
    struct StrokesKey {
        uint64_t identity;
        uint64_t revision;
        QRect area;
    };
    std::optional<StrokesKey> strokesFor_; // what strokes_ was worked out for
    std::vector<ItemStroke> strokes_;
    size_t columnsFrom_ = 0;         // where the shown samples' strokes begin in strokes_
    QHash<QString, LabelX> labelsX_; // X labels, by text
    QRgb inkMargin_ = 0;             // the colours the labels' ink was drawn with
    QRgb inkText_ = 0;
    QHash<QString, int> widthsX_;      // and the widths of X labels, by text
    std::optional<bool> figuresAlike_; // whether figures can stand for each other in widthsX_
};

} // namespace rsn

#pragma once
// The chart widget: paints its contents (the frame of the data area, layer 1's scales and every
// drawing item in list order, clipped to the data area) and shows a cross cursor over the data
// area. Item operations never repaint; ShowGraf() does.

#include "draw/chart_mapping.h"
#include "trace/chart_contents.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QWidget>

class QPainter;

class TDataChart : public QWidget, public rsn::ChartContents {
    Q_OBJECT
public:
    explicit TDataChart(QWidget* parent = nullptr);

    static constexpr int kMarginLeft = 50;
    static constexpr int kMarginRight = 50;
    static constexpr int kMarginTop = 20;
    static constexpr int kMarginBottom = 40;

    // The caption of the Y scale; the X scale has none.
    static const char* const kCaptionY; // "Membrain Charge (mV)"

    void ShowGraf() override;
    QSize sizeHint() const override; // 545 x 278

    // The chart as it would be painted now, at the widget's size.
    QImage RenderImage() const;

    // Paints the whole chart at the widget's size onto the painter's device, from (0, 0). Both
    // paintEvent and RenderImage paint through this.
    void Paint(QPainter& painter) const;

    // Layer 1's ranges over the data area at the widget's current size.
    ChartMapping Mapping() const;

    // The font of the scales' labels and caption: "MS Sans Serif" 13 pixels high, or the first of
    // its substitutes that is installed.
    static QFont ScaleFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // What the part of the picture that stays the same from tick to tick depends on.
    struct BackgroundKey {
        QSize size;
        rsn::ScaleRange y{0, 0};
        QRgb margin = 0;
        QRgb text = 0;
        qreal pixelRatio = 0;
        bool operator==(const BackgroundKey& other) const;
    };

    // The margins, the data area with its frame, the Y scale and its caption: drawn once and
    // kept until the size, the Y range or the colours change.
    const QImage& Background(const ChartMapping& map, qreal pixelRatio) const;
    void PaintScaleX(QPainter& painter, const ChartMapping& map) const;
    void PaintItems(QPainter& painter, const ChartMapping& map) const;

    QFont font_;
    QFont boldFont_;
    mutable BackgroundKey backgroundKey_;
    mutable QImage background_;
    mutable QHash<QString, QStaticText> labelsX_; // laid-out X labels, by text
    mutable QHash<QString, int> widthsX_;         // and the widths of X labels, by text
};

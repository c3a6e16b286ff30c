#pragma once
// The chart widget: paints its contents (the frame of the data area, layer 1's scales and every
// drawing item in list order, clipped to the data area) and shows a cross cursor over the data
// area. Item operations never repaint; ShowGraf() does.

#include "trace/chart_contents.h"
#include "widgets/chart_mapping.h"

#include <QFont>
#include <QImage>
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
};

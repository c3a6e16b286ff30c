#pragma once
// The chart widget: shows the chart contents it holds (the frame of the data area, layer 1's
// scales and every drawing item in list order, clipped to the data area) and a cross cursor over
// the data area. Changing the contents never repaints; their ShowGraf() does.

#include "draw/chart_drawing.h"
#include "draw/chart_mapping.h"
#include "trace/chart_contents.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

class TDataChart : public QWidget {
    Q_OBJECT
public:
    explicit TDataChart(QWidget* parent = nullptr);

    // What the chart shows: the tick fills it, and its ShowGraf() repaints this widget.
    rsn::ChartContents& Contents() { return contents_; }
    const rsn::ChartContents& Contents() const { return contents_; }

    QSize sizeHint() const override; // 545 x 278

    // The chart as it would be painted now, at the widget's size.
    QImage RenderImage() const;

    // Paints the whole chart at the widget's size onto the painter's device, from (0, 0): for
    // pictures on other devices (an image at another pixel ratio, SVG, PDF).
    void Paint(QPainter& painter) const;

    // Layer 1's ranges over the data area at the widget's current size.
    ChartMapping Mapping() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The repaint that ShowGraf() asks for: the data area when its pixels change, the X scale
    // when the X range moved, everything when the Y range did.
    void RequestRepaint();
    // The current's own Y range while the chart has a current axis.
    std::optional<rsn::ScaleRange> CurrentRange() const;

    rsn::ChartContents contents_;
    mutable rsn::ChartDrawing drawing_;
    rsn::ScaleRange paintedX_{0, 0}; // layer 1's ranges at the last paint
    rsn::ScaleRange paintedY_{0, 0};
    std::optional<rsn::ScaleRange> paintedCurrent_; // the current's own range, when it has one
    std::optional<std::vector<rsn::ItemStroke>> shownStrokes_; // what the data area shows
    bool areaPending_ = false;  // the data area was asked for and not yet painted
    bool stripPending_ = false; // and the X scale's strip
};

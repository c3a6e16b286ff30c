#pragma once
// The frame, ticks, labels and axis titles shared by the phase plane and the f-I curve.

#include "chart_mapping.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <span>

class QFontMetrics;
class QPainter;

// The data area of a plot of this size: room for the labels at the left and below, and above
// for the legend's rows and a line of text.
QRect PlotArea(QSize size, int legendRows = 1);

// A white data area in a black frame, labelled ticks along the bottom and the left, the axis
// titles beside them.
void DrawPlotFrame(QPainter& painter, const ChartMapping& map, const QString& xTitle,
                   const QString& yTitle);

// One line of text just above the data area, left-aligned; cut short with "…" where the area is
// narrower.
void DrawPlotStatus(QPainter& painter, const QRect& area, const QString& text);

// A sample of a line with its name, for the legend.
struct LegendEntry {
    QRgb colour;
    Qt::PenStyle style;
    const char* text;
};

// The legend: the entries in rows above the status line, `spacing` pixels apart, as many to a
// row as the area's width holds.
void DrawPlotLegend(QPainter& painter, const QRect& area, std::span<const LegendEntry> entries,
                    int spacing);
// The rows the legend takes in a plot `width` wide, in the application's font (the plots').
int PlotLegendRows(std::span<const LegendEntry> entries, int spacing, int width);
// The least size of a plot whose legend is whole in at most two rows, beside the labels, over a
// data area at least `areaHeight` high.
QSize PlotMinimumSize(const QFontMetrics& metrics, std::span<const LegendEntry> entries,
                      int spacing, int areaHeight);

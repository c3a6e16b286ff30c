#pragma once
// The frame, ticks, labels and axis titles shared by the phase plane and the f-I curve.

#include "chart_mapping.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <initializer_list>

class QPainter;

// The data area of a plot of this size: room for the labels at the left and below, for a line
// of text above.
QRect PlotArea(QSize size);

// A white data area in a black frame, labelled ticks along the bottom and the left, the axis
// titles beside them.
void DrawPlotFrame(QPainter& painter, const ChartMapping& map, const QString& xTitle,
                   const QString& yTitle);

// One line of text just above the data area, left-aligned.
void DrawPlotStatus(QPainter& painter, const QRect& area, const QString& text);

// A sample of a line with its name, for the legend.
struct LegendEntry {
    QRgb colour;
    Qt::PenStyle style;
    const char* text;
};

// The legend: the entries in a row above the status line, `spacing` pixels apart.
void DrawPlotLegend(QPainter& painter, const QRect& area,
                    std::initializer_list<LegendEntry> entries, int spacing);

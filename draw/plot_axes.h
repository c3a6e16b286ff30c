#pragma once
// The frame, ticks, labels and axis titles shared by the phase plane and the f-I curve.

#include "chart_mapping.h"

#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// The data area of a plot of this size: room for the labels at the left and below, for a line
// of text above.
QRect PlotArea(QSize size);

// A white data area in a black frame, labelled ticks along the bottom and the left, the axis
// titles beside them.
void DrawPlotFrame(QPainter& painter, const ChartMapping& map, const QString& xTitle,
                   const QString& yTitle);

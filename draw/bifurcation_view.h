#pragma once
// The bifurcation diagram drawn: above, the equilibria's potential against the current (stable
// pieces solid, unstable dashed, each kind its colour), the saddle-node and Andronov-Hopf points
// named, the band of v the firing neuron visits; below, u at each reset after the first second
// (one point per current for tonic firing, several for bursts); the slider's current as a
// vertical line through both. The same drawing serves the window and the headless simulator.

#include "chart_mapping.h"
#include "dynamics/bifurcation.h"

#include <QRgb>
#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;

struct BifurcationContents {
    rsn::dynamics::BifurcationDiagram diagram;
    bool computed = false;    // false while the diagram is computed: only the status is drawn
    double sliderCurrent = 0; // pA
    double progress = -1;     // 0..1 while computing and shown; else negative
};

namespace bifurcation_colours {
constexpr QRgb kStableNode = 0xff1f77b4;    // blue, solid
constexpr QRgb kStableFocus = 0xff17becf;   // cyan, solid
constexpr QRgb kSaddle = 0xffd62728;        // red, dashed
constexpr QRgb kUnstableNode = 0xffff7f0e;  // orange, dashed
constexpr QRgb kUnstableFocus = 0xff9467bd; // purple, dashed
constexpr QRgb kBand = 0xffd0d0d0;          // the v visited while firing
constexpr QRgb kReset = 0xff000000;         // u at a reset
constexpr QRgb kSlider = 0xffe377c2;        // pink
constexpr QRgb kPoint = 0xff000000;
} // namespace bifurcation_colours

QRgb KindColour(rsn::dynamics::EquilibriumKind kind);

struct BifurcationMappings {
    ChartMapping equilibria; // I against v
    ChartMapping resets;     // I against u at a reset
};
BifurcationMappings BifurcationMapping(const BifurcationContents& contents, QSize size);

// One line: the verdict and where the rest is lost, or that the diagram is being computed.
QString BifurcationSummary(const BifurcationContents& contents);

void DrawBifurcation(QPainter& painter, const BifurcationContents& contents, QSize size);
// The least size at which the legend and the summary line are drawn whole.
QSize BifurcationMinimumSize(const QFontMetrics& metrics);

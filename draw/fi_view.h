#pragma once
// The f-I curve drawn: the initial and the adapted rate over the slider's currents, the
// saddle-node current and the lowest current that fires, the slider's current as a vertical
// line, the running neuron's measured rate as a dot. The same drawing serves the window and the
// headless simulator's picture.

#include "chart_mapping.h"
#include "dynamics/fi_sweep.h"

#include <QRgb>
#include <QSize>

#include <vector>

class QFontMetrics;
class QPainter;

struct FiContents {
    std::vector<rsn::dynamics::FiPoint> points; // empty while the sweep runs
    double currentLow = 0;                      // pA, the x range (and 1 % beyond each end)
    double currentHigh = 70;
    double saddleNodeCurrent = 0; // pA, where the rest is lost
    // How it is lost, as the legend and the status name it ("Andronov-Hopf" for a resonator).
    const char* restLossName = "saddle-node";
    double sliderCurrent = 0; // pA
    double liveRateHz = -1;   // negative: no dot
    double progress = -1;     // 0..1 while computing and shown; else negative
};

namespace fi_colours {
constexpr QRgb kInitial = 0xffff7f0e; // orange
constexpr QRgb kAdapted = 0xff1f77b4; // blue
constexpr QRgb kSlider = 0xffd62728;  // red
constexpr QRgb kLive = 0xff000000;
constexpr QRgb kSaddleNode = 0xff7f7f7f;
constexpr QRgb kOnset = 0xff2ca02c; // green
} // namespace fi_colours

// The rate axis: from 0 to a round number (of 5 Hz, or of 20 above 50 Hz) above the highest rate
// (100 Hz when there is none).
double FiRateTop(const FiContents& contents);
ChartMapping FiMapping(const FiContents& contents, QSize size);

void DrawFi(QPainter& painter, const FiContents& contents, QSize size);
// The least size at which the legend and the status line are drawn whole.
QSize FiMinimumSize(const QFontMetrics& metrics);

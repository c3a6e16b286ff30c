#pragma once
// The (v, u) phase plane drawn: direction field, nullclines, cut-off and reset lines, equilibria
// with their kind, the trail of the latest steps (each reset a dashed jump) and the live state.
// The same drawing serves the window and the headless simulator's picture.

#include "chart_mapping.h"
#include "dynamics/phase_plane.h"
#include "model/neuron.h"

#include <QRgb>
#include <QSize>

class QFontMetrics;
class QPainter;

struct PhasePlaneContents {
    rsn::NeuronModel model;                      // the parameters; model.I_ is the current shown
    rsn::dynamics::PlaneRange range;             // what the view shows
    const rsn::dynamics::Trail* trail = nullptr; // may be null: no trail
    bool hasState = false;                       // draw the live state at (stateV, stateU)
    float stateV = 0;
    float stateU = 0;
};

namespace phase_plane_colours {
constexpr QRgb kVNullcline = 0xffd62728; // red
constexpr QRgb kUNullcline = 0xff2ca02c; // green
constexpr QRgb kTrail = 0xff1f3fbf;      // blue, fading with age
constexpr QRgb kResetJump = 0xff9467bd;  // purple, dashed
constexpr QRgb kState = 0xff000000;
constexpr QRgb kCutOff = 0xff7f7f7f;
constexpr QRgb kField = 0xffc8c8c8;
} // namespace phase_plane_colours

// Where (v, u) lands in a view of this size.
ChartMapping PhasePlaneMapping(const rsn::dynamics::PlaneRange& range, QSize size);

// The whole view: the backdrop, then the state over it.
void DrawPhasePlane(QPainter& painter, const PhasePlaneContents& contents, QSize size);
// What changes only with the size, the range, the parameters and the current: axes, direction
// field, nullclines, cut-off and reset lines, equilibria, legend.
void DrawPhasePlaneBackdrop(QPainter& painter, const PhasePlaneContents& contents, QSize size);
// What changes with every step: the trail and the live state.
void DrawPhasePlaneState(QPainter& painter, const PhasePlaneContents& contents, QSize size);
// The least size at which the legend and the status line are drawn whole.
QSize PhasePlaneMinimumSize(const QFontMetrics& metrics);

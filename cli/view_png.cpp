/*
 * Steps a model through a run while recording its trail and reset statistics, then paints one of
 * three views into an image and saves it as PNG. The phase plane shows the recorded trail, the f-I
 * view takes the latest rate from the statistics, and the bifurcation view needs just the final
 * model. Stepping is finished before painting starts, and the file is opened last.
 */
#include "view_png.h"

#include "picture_session.h"

#include "draw/bifurcation_view.h"
#include "draw/fi_view.h"
#include "draw/phase_plane_view.h"
#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "model/cell.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"
#include "simulate.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rsn::cli {

namespace {

constexpr QSize kPictureSize(720, 520);

// The default view, widened to hold the whole trail when the run went beyond it.
dynamics::PlaneRange RangeHolding(const NeuronModel& model, const dynamics::Trail& trail) {
    dynamics::PlaneRange range =
        dynamics::DefaultPlaneRange(model, PresetOf(model.cell).current.valueTo);
    // Kept to tell which sides the trail pushed outwards: only those get a margin, so a run inside
    // the default view leaves it unchanged.
    const dynamics::PlaneRange shown = range;
    for (size_t i = 0; i < trail.Size(); ++i) {
        range.vLow = std::min(range.vLow, double(trail.At(i).v));
        range.vHigh = std::max(range.vHigh, double(trail.At(i).v));
        range.uLow = std::min(range.uLow, double(trail.At(i).u));
        range.uHigh = std::max(range.uHigh, double(trail.At(i).u));
    }
    // Margins come from the widened range before any side moves. If v was shown from -80 to 50 and
    // the trail reaches 70, the width is 150 and the margin 3, so the top becomes 73 and the
    // bottom stays at -80.
    const double vMargin = (range.vHigh - range.vLow) * 0.02;
    const double uMargin = (range.uHigh - range.uLow) * 0.04;
    range.vLow -= range.vLow < shown.vLow ? vMargin : 0;
    range.vHigh += range.vHigh > shown.vHigh ? vMargin : 0;
    range.uLow -= range.uLow < shown.uLow ? uMargin : 0;
    range.uHigh += range.uHigh > shown.uHigh ? uMargin : 0;
    return range;
}

} // namespace

std::string WriteViewPng(const Options& options, const RunRecord& run) {
    // Must live through the whole function: drawing text needs a QGuiApplication, and the
    // constructor sets up the floating-point unit before the model steps.
    const PictureSession session;

    NeuronModel model = StartModel(run);
    dynamics::Trail trail;
    dynamics::SpikeStats stats; // a step is one 1 ms sample, whatever the Euler steps within it
    trail.Start(run.StartV(), run.StartU());
    stats.Start();
    RunPlayback playback(run);
    for (uint64_t step = 1; step <= run.steps; ++step) {
        // Comes before the step with that step's number, counted from 1, so that changes due at
        // this step act on it.
        playback.Before(step, model);
        const StepOutcome outcome = model.CheckedStep();
        trail.Add(model.NextV, model.NextU, outcome.reset);
        stats.Step(outcome.reset);
    }
    model.I_ = playback.Holding(); // the slider's, as the window shows it after the run

    QImage picture(kPictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    if (options.view == View::Phase) {
        PhasePlaneContents contents;
        contents.model = model;
        contents.range = RangeHolding(model, trail);
        // Passed as a pointer, so the trail must stay alive until the drawing is done.
        contents.trail = &trail;
        contents.hasState = true;
        contents.stateV = model.LastV;
        contents.stateU = model.LastU;
        DrawPhasePlane(painter, contents, kPictureSize);
    } else if (options.view == View::Bifurcation) {
        BifurcationContents contents;
        contents.diagram = dynamics::ComputeBifurcation(model, PresetOf(model.cell).current);
        contents.computed = true;
        contents.sliderCurrent = model.I_;
        DrawBifurcation(painter, contents, kPictureSize);
    } else {
        const SliderScale scale = PresetOf(model.cell).current;
        FiContents contents;
        contents.points = FiSweepOf(model, dynamics::kFiSweepSteps);
        // Keeps 0 pA in view when the slider range starts above it; a range that starts at -100
        // keeps its own start.
        contents.currentLow = std::min(0.0F, scale.valueFrom);
        contents.currentHigh = scale.valueTo;
        contents.saddleNodeCurrent = dynamics::SaddleNodeCurrent(model);
        contents.sliderCurrent = model.I_;
        const double rate = stats.LastRateHz();
        // A rate that is not finite is passed on as -1, which no real rate can be.
        contents.liveRateHz = std::isfinite(rate) ? rate : -1;
        DrawFi(painter, contents, kPictureSize);
    }
    // The painter has to finish with the image before the image is saved.
    painter.end();

    QSaveFile file(QString::fromStdString(options.png));
    // The steps run in order and stop at the first failure; without commit() an existing picture
    // is not replaced.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        return "cannot write the picture to '" + options.png + "'";
    }
    return {};
}

} // namespace rsn::cli

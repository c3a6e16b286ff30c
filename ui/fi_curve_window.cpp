/*
 * Feeds the f-I plot from two sources: a sweep shared through NeuronSweeps, which gives the curve,
 * and the running session, whose resets give the live rate. Whether the curve is there is told by
 * the plot's points alone: TakeNeuron empties them, ShowSweep fills them and SweepDone reads them.
 * A sweep is asked for only while the view is shown, so showing starts one and closing releases
 * it.
 */
#include "fi_curve_window.h"

#include "dynamics/phase_plane.h"
#include "guarded_slot.h"
#include "model/cell.h"
#include "neuron_sweeps.h"
#include "session/run_session.h"
#include "widgets/fi_widget.h"

#include <QLabel>

#include <cmath>

FiCurveWindow::FiCurveWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("f-I Curve"),
                 QStringLiteral("f-I curve window"), QSize(720, 560)),
      stats(1), // one step per 1 ms sample, whatever the Euler step within it
      sweeps(NeuronSweeps::Of(runSession)) {
    connect(&sweeps, &NeuronSweeps::Progress, this,
            rsn::GuardedSlot(this, &FiCurveWindow::ShowProgress));
    connect(&sweeps, &NeuronSweeps::Finished, this,
            rsn::GuardedSlot(this, &FiCurveWindow::ShowSweep));
    plot = new FiWidget(this);
    SetPlot(plot, QStringLiteral("f-I curve status"), 3);
    // TakeNeuron writes into the plot's contents, so the plot must exist by now.
    TakeNeuron();
    Refresh();
}

FiCurveWindow::~FiCurveWindow() {
    sweeps.Release(this);
}

bool FiCurveWindow::SweepDone() const {
    return !plot->Contents().points.empty();
}

void FiCurveWindow::TakeNeuron() {
    const rsn::NeuronModel& model = session.Model();
    scale = rsn::PresetOf(model.cell).current; // the slider's range of the neuron's preset
    FiContents& contents = plot->Contents();
    // Clearing the points makes SweepDone false, which lets StartSweep ask again and ShowSweep
    // accept the new results.
    contents.points.clear();
    // The axis reaches down to 0 pA at least: a range from 20 starts at 0, one from -10 starts at
    // -10.
    contents.currentLow = std::min(scale.valueFrom, 0.0F);
    contents.currentHigh = scale.valueTo;
    const rsn::dynamics::RestLoss loss =
        rsn::dynamics::FindRestLoss(model, double(scale.valueFrom));
    contents.saddleNodeCurrent = loss.current;
    contents.restLossName =
        loss.kind == rsn::dynamics::RestLossKind::Hopf ? "Andronov-Hopf" : "saddle-node";
}

void FiCurveWindow::NeuronChanged() {
    // The sweep under way is for the neuron before: a new one starts in its place.
    TakeNeuron();
    // A hidden view only drops its old curve; showEvent asks for the new one.
    if (isVisible()) {
        StartSweep();
    }
    Refresh();
}

void FiCurveWindow::StartSweep() {
    if (SweepDone()) {
        return;
    }
    sweeps.Want(this);
    ShowSweep(); // when the session has them already
}

void FiCurveWindow::ShowSweep() {
    const rsn::dynamics::SliderSweeps* results = sweeps.Results();
    if (results == nullptr || SweepDone() || !isVisible()) {
        return; // not yet, for a neuron before, or for a closed view: it takes them when shown
    }
    plot->Contents().points = results->fi;
    plot->Contents().progress = -1;
    Refresh();
    emit SweepFinished();
}

void FiCurveWindow::ShowProgress(double share) {
    if (SweepDone()) {
        return;
    }
    plot->Contents().progress = share;
    plot->update();
}

void FiCurveWindow::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    stats.Start();
    Refresh();
}

void FiCurveWindow::Stepped(const rsn::RunSample& sample) {
    // Each sample counts as one step towards the intervals, but only a reset asks for a redraw.
    stats.Step(sample.reset);
    if (sample.reset) {
        Refresh();
    }
}

void FiCurveWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    StartSweep();
    RefreshNow();
}

void FiCurveWindow::closeEvent(QCloseEvent* event) {
    sweeps.Release(this);
    ViewWindow::closeEvent(event);
}

void FiCurveWindow::RefreshNow() {
    FiContents& contents = plot->Contents();
    contents.sliderCurrent = session.Model().I_;
    const double rate = stats.LastRateHz();
    // Without a finite rate the plot gets -1, while the status text below formats the rate as it
    // is.
    contents.liveRateHz = std::isfinite(rate) ? rate : -1;
    // The contents are brought up to date even when hidden; the painting and the text are not.
    if (!isVisible()) {
        return;
    }
    plot->update();
    QString text;
    if (!SweepDone()) {
        text = QStringLiteral("Computing the curve from rest at every slider position…");
    } else {
        // The points are indexed by slider position counted from digitalFrom: with digitalFrom
        // -100 and the current at position 25, the index is 125. The curve is read at that
        // position, not interpolated.
        const rsn::dynamics::FiPoint& point =
            contents.points[size_t(scale.PositionFor(session.Model().I_) - scale.digitalFrom)];
        text = QStringLiteral("I = %1 pA: initial %2 Hz, adapted %3 Hz over %4 steps from rest. "
                              "%5 current %6 pA; the lowest current that fires: %7 pA.")
                   .arg(double(point.current), 0, 'f', 2)
                   .arg(point.InitialRateHz(), 0, 'f', 2)
                   .arg(point.AdaptedRateHz(), 0, 'f', 2)
                   .arg(rsn::dynamics::kFiSweepSteps)
                   .arg(contents.restLossName == std::string_view("saddle-node")
                            ? QStringLiteral("Saddle-node")
                            : QStringLiteral("Andronov-Hopf"))
                   .arg(contents.saddleNodeCurrent, 0, 'f', 2)
                   .arg(rsn::dynamics::LowestFiringCurrent(contents.points), 0, 'f', 2);
    }
    text += QStringLiteral("\nRunning neuron: last interval %1 Hz, mean %2 Hz.")
                .arg(Figure(rate, 2), Figure(stats.MeanRateHz(), 2));
    lblStatus->setText(text);
}

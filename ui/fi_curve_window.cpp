#include "fi_curve_window.h"

#include "dynamics/phase_plane.h"
#include "model/cell.h"
#include "session/run_session.h"
#include "widgets/fi_widget.h"

#include <QLabel>

#include <cmath>

FiCurveWindow::FiCurveWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("f-I Curve"),
                 QStringLiteral("f-I curve window"), QSize(720, 560)),
      stats(1), // one step per 1 ms sample, whatever the Euler step within it
      sweep(
          this, [this](double share) { ShowProgress(share); },
          [this](std::vector<rsn::dynamics::FiPoint> points) { ShowSweep(std::move(points)); }) {
    plot = new FiWidget(this);
    SetPlot(plot, QStringLiteral("f-I curve status"), 3);
    TakeNeuron();
    Refresh();
}

bool FiCurveWindow::SweepDone() const {
    return !plot->Contents().points.empty();
}

void FiCurveWindow::TakeNeuron() {
    const rsn::NeuronModel& model = session.Model();
    scale = rsn::PresetOf(model.cell).current; // the slider's range of the neuron's preset
    FiContents& contents = plot->Contents();
    contents.points.clear();
    contents.currentLow = std::min(scale.valueFrom, 0.0F);
    contents.currentHigh = scale.valueTo;
    const rsn::dynamics::RestLoss loss =
        rsn::dynamics::FindRestLoss(model, double(scale.valueFrom));
    contents.saddleNodeCurrent = loss.current;
    contents.restLossName =
        loss.kind == rsn::dynamics::RestLossKind::Hopf ? "Andronov-Hopf" : "saddle-node";
}

void FiCurveWindow::NeuronChanged() {
    // The sweep under way is for the neuron before: it stops, and a new one starts.
    sweep.Drop();
    TakeNeuron();
    if (isVisible()) {
        StartSweep();
    }
    Refresh();
}

void FiCurveWindow::StartSweep() {
    if (SweepDone()) {
        return;
    }
    rsn::NeuronModel neuron;
    neuron.TakeParameters(session.Model());
    sweep.Start(scale.digitalTo - scale.digitalFrom + 1,
                [neuron, scale = scale](const rsn::dynamics::SweepControl& control) {
                    return rsn::dynamics::Sweep(neuron, scale, rsn::dynamics::kFiSweepSteps,
                                                control);
                });
}

void FiCurveWindow::ShowSweep(std::vector<rsn::dynamics::FiPoint> points) {
    plot->Contents().points = std::move(points);
    plot->Contents().progress = -1;
    Refresh();
    emit SweepFinished();
}

void FiCurveWindow::ShowProgress(double share) {
    plot->Contents().progress = share;
    plot->update();
}

void FiCurveWindow::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    stats.Start();
    Refresh();
}

void FiCurveWindow::Stepped(const rsn::RunSample& sample) {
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
    sweep.CancelAndWait();
    ViewWindow::closeEvent(event);
}

void FiCurveWindow::RefreshNow() {
    FiContents& contents = plot->Contents();
    contents.sliderCurrent = session.Model().I_;
    const double rate = stats.LastRateHz();
    contents.liveRateHz = std::isfinite(rate) ? rate : -1;
    if (!isVisible()) {
        return;
    }
    plot->update();
    QString text;
    if (!SweepDone()) {
        text = QStringLiteral("Computing the curve from rest at every slider position…");
    } else {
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

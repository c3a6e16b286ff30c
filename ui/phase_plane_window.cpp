/*
 * Collects a run's samples into a trail and spike statistics and shows them as a plane with a
 * status line. RunStarted() restarts both, Stepped() adds to both, and each handler ends by asking
 * for a refresh, in which RefreshNow() builds the text anew from the session's model, the
 * statistics and `note`. A handler therefore has to update these before it calls Refresh().
 */
#include "phase_plane_window.h"

#include "guarded_slot.h"
#include "session/run_session.h"
#include "widgets/phase_plane_widget.h"

#include <QLabel>
#include <QStringList>

PhasePlaneWindow::PhasePlaneWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("Phase Plane"),
                 QStringLiteral("Phase plane window"), QSize(720, 600)),
      stats(1) { // one step per 1 ms sample, whatever the Euler step within it
    plane = new PhasePlaneWidget(this);
    // The addresses are handed over once; from then on the trail is changed in place and never
    // replaced.
    plane->SetSources(&session.Model(), &trail);
    SetPlot(plane, QStringLiteral("Phase plane status"), 3);
    connect(plane, &PhasePlaneWidget::PlaceRequested, this,
            rsn::GuardedSlot(this, &PhasePlaneWindow::PlaceAt));
    trail.Start(session.Model().LastV, session.Model().LastU);
    Refresh();
}

void PhasePlaneWindow::RunStarted(float /*I*/, float v, float u) {
    trail.Start(v, u);
    stats.Start();
    running = true;
    note.clear();
    Refresh();
}

void PhasePlaneWindow::Stepped(const rsn::RunSample& sample) {
    trail.Add(sample.v, sample.u, sample.reset);
    stats.Step(sample.reset);
    note.clear();
    Refresh();
}

void PhasePlaneWindow::RunStopped(uint64_t /*steps*/) {
    // Only the flag changes: the run's spikes and rates stay on show until the next RunStarted().
    running = false;
    Refresh();
}

void PhasePlaneWindow::NeuronChanged() {
    plane->NeuronChanged();
    // Before the first show there is no range to renew; showEvent() sets it from the model as it
    // is by then.
    if (rangeSet) {
        plane->SetDefaultRange(rsn::dynamics::DefaultPlaneRange(session.Model()));
    }
    Refresh();
}

void PhasePlaneWindow::PlaceAt(double v, double u) {
    const rsn::NeuronModel& model = session.Model();
    // The cut-off where u would put it, for a cut-off that moves with u.
    const double cutoff = double(model.vpeak) + double(model.vpeakU) * u;
    // Written as a negation so that a NaN is refused too. With vpeak 30 and vpeakU 0.5, u = 10
    // puts the cut-off at 35: v = 34 is placed, v = 35 is not.
    if (!(v < cutoff)) {
        note = QStringLiteral("Not placed: that is beyond the cut-off at %1 mV.").arg(cutoff);
        Refresh();
        return;
    }
    const float placedV = float(v);
    const float placedU = float(u);
    session.PlaceState(placedV, placedU);
    // The trail starts anew from the same rounded floats the session was given; the spike
    // statistics carry on.
    trail.Start(placedV, placedU);
    note =
        QStringLiteral("Placed at (%1 mV, %2 pA).").arg(placedV, 0, 'f', 2).arg(placedU, 0, 'f', 2);
    Refresh();
}

void PhasePlaneWindow::showEvent(QShowEvent* event) {
    if (!rangeSet) {
        rangeSet = true;
        plane->SetDefaultRange(rsn::dynamics::DefaultPlaneRange(session.Model()));
    }
    QWidget::showEvent(event);
    RefreshNow();
}

void PhasePlaneWindow::RefreshNow() {
    // A hidden window skips the work; showEvent() calls this directly to catch up.
    if (!isVisible()) {
        return;
    }
    plane->update();
    const rsn::NeuronModel& model = session.Model();
    const double interval = stats.LastIntervalMs();
    QString state;
    if (running) {
        state = stats.Firing() ? QStringLiteral("firing") : QStringLiteral("resting");
    } else {
        // A stopped neuron is neither: say what it would do at this current.
        state = double(model.I_) > rsn::dynamics::RestLossCurrent(model)
                    ? QStringLiteral("stopped (no rest at this current: it would fire)")
                    : QStringLiteral("stopped (it would rest at this current)");
    }
    // Each figure is kept whole on a line: its words are joined by no-break spaces.
    const QStringList figures = {
        QStringLiteral("I = %1 pA").arg(double(model.I_), 0, 'f', 2),
        QStringLiteral("v = %1 mV").arg(double(model.LastV), 0, 'f', 2),
        QStringLiteral("u = %1 pA").arg(double(model.LastU), 0, 'f', 2),
        state,
        QStringLiteral("spikes since Start: %1").arg(stats.Spikes()),
        QStringLiteral("last interval: %1 ms (%2 Hz)")
            .arg(Figure(interval, 0), Figure(stats.LastRateHz(), 2)),
        QStringLiteral("mean rate: %1 Hz").arg(Figure(stats.MeanRateHz(), 2))};
    QString text;
    for (const QString& figure : figures) {
        if (!text.isEmpty()) {
            // These ordinary spaces are where the line may wrap between two figures.
            text += QStringLiteral("   ");
        }
        text += QString(figure).replace(QLatin1Char(' '), QChar(0x00A0));
    }
    if (!note.isEmpty()) {
        text += QStringLiteral("\n") + note;
    }
    lblStatus->setText(text);
}

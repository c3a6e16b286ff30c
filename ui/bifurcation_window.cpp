#include "bifurcation_window.h"

#include "guarded_slot.h"
#include "model/cell.h"
#include "neuron_sweeps.h"
#include "session/run_session.h"
#include "widgets/bifurcation_widget.h"

#include <QLabel>

BifurcationWindow::BifurcationWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("Bifurcation"),
                 QStringLiteral("Bifurcation window"), QSize(720, 620)),
      scale(rsn::PresetOf(runSession.Model().cell).current), // the slider's range of its preset
      sweeps(NeuronSweeps::Of(runSession)) {
    connect(&sweeps, &NeuronSweeps::Progress, this,
            rsn::GuardedSlot(this, &BifurcationWindow::ShowProgress));
    connect(&sweeps, &NeuronSweeps::Finished, this,
            rsn::GuardedSlot(this, &BifurcationWindow::ShowDiagram));
    plot = new BifurcationWidget(this);
    // Its verdict and the reason for it, then the firing at the slider's current.
    SetPlot(plot, QStringLiteral("Bifurcation status"), 6);
    // The verdict can be reached and read from the keyboard.
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblStatus->setFocusPolicy(Qt::StrongFocus);
    Refresh();
}

BifurcationWindow::~BifurcationWindow() {
    sweeps.Release(this);
}

bool BifurcationWindow::Computed() const {
    return plot->Contents().computed;
}

void BifurcationWindow::NeuronChanged() {
    // The work under way is for the neuron before: new work starts in its place.
    scale = rsn::PresetOf(session.Model().cell).current;
    plot->Contents().computed = false;
    plot->Contents().progress = -1;
    if (isVisible()) {
        Start();
    }
    Refresh();
}

void BifurcationWindow::Start() {
    if (Computed()) {
        return;
    }
    sweeps.Want(this);
    ShowDiagram(); // when the session has it already
}

void BifurcationWindow::ShowDiagram() {
    const rsn::dynamics::SliderSweeps* results = sweeps.Results();
    if (results == nullptr || Computed() || !isVisible()) {
        return; // not yet, for a neuron before, or for a closed view: it takes them when shown
    }
    plot->Contents().diagram = results->bifurcation;
    plot->Contents().computed = true;
    plot->Contents().progress = -1;
    RefreshNow(); // the status tells the verdict as soon as the diagram is there
    emit DiagramFinished();
}

void BifurcationWindow::ShowProgress(double share) {
    if (Computed()) {
        return;
    }
    plot->Contents().progress = share;
    plot->update();
}

void BifurcationWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Start();
    RefreshNow();
}

void BifurcationWindow::closeEvent(QCloseEvent* event) {
    sweeps.Release(this);
    ViewWindow::closeEvent(event);
}

void BifurcationWindow::RefreshNow() {
    BifurcationContents& contents = plot->Contents();
    contents.sliderCurrent = session.Model().I_;
    if (!isVisible()) {
        return;
    }
    plot->update();
    if (!Computed()) {
        lblStatus->setText(
            QStringLiteral("Computing the equilibria and the firing at every slider position…"));
        return;
    }
    const rsn::dynamics::BifurcationDiagram& diagram = contents.diagram;
    QString text = QString::fromStdString(diagram.reason);
    const auto position = size_t(scale.PositionFor(session.Model().I_) - scale.digitalFrom);
    if (position < diagram.spiking.size()) {
        const rsn::dynamics::SpikingSample& sample = diagram.spiking[position];
        text += QStringLiteral("\nAt %1 pA, after the first second: ")
                    .arg(double(sample.current), 0, 'f', 2);
        if (!sample.Fired()) {
            text += QStringLiteral("it rests at %1 mV.").arg(double(sample.vLow), 0, 'f', 2);
        } else {
            text += QStringLiteral("it fires (%1 resets kept), v between %2 and %3 mV.")
                        .arg(sample.resetU.size())
                        .arg(double(sample.vLow), 0, 'f', 2)
                        .arg(double(sample.vHigh), 0, 'f', 2);
        }
    }
    lblStatus->setText(text);
}

#pragma once
// The bifurcation diagram of the session's neuron over its preset's slider range, computed off
// the GUI thread when first shown and again when the neuron changes (a newer change drops the
// work under way; the work is the session's, neuron_sweeps.h, shared with the f-I view); the
// slider's current as a vertical line, and a status line saying whether the
// neuron is an integrator or a resonator and why.

#include "dynamics/bifurcation.h"
#include "model/slider_scale.h"
#include "view_window.h"

class BifurcationWidget;
class NeuronSweeps;

class BifurcationWindow : public ViewWindow {
    Q_OBJECT
public:
    BifurcationWindow(RunSession& session, QWidget* parent);
    ~BifurcationWindow() override;
    BifurcationWindow(const BifurcationWindow&) = delete;
    BifurcationWindow& operator=(const BifurcationWindow&) = delete;

    BifurcationWidget* plot = nullptr;

    void NeuronChanged() override;
    bool Computed() const;

signals:
    void DiagramFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RefreshNow() override;

private:
    void Start();
    void ShowProgress(double share);
    void ShowDiagram();

    rsn::SliderScale scale;
    NeuronSweeps& sweeps;
};

#pragma once
// The f-I curve of the session's neuron over its preset's slider range: swept from rest off the
// GUI thread when first shown and again when the neuron changes (a newer change drops the sweep
// under way), with the session's current and the live rate marked on it. The sweep is the
// session's (neuron_sweeps.h), shared with the bifurcation view.

#include "dynamics/fi_sweep.h"
#include "dynamics/spike_stats.h"
#include "model/slider_scale.h"
#include "view_window.h"

#include <vector>

class FiWidget;
class NeuronSweeps;

class FiCurveWindow : public ViewWindow {
    Q_OBJECT
public:
    FiCurveWindow(RunSession& session, QWidget* parent);
    ~FiCurveWindow() override;
    FiCurveWindow(const FiCurveWindow&) = delete;
    FiCurveWindow& operator=(const FiCurveWindow&) = delete;

    FiWidget* plot = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void NeuronChanged() override;
    bool SweepDone() const;

signals:
    void SweepFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RefreshNow() override;

private:
    // The range, the rest-loss mark and the swept points for the session's neuron.
    void TakeNeuron();
    void StartSweep();
    void ShowProgress(double share);
    void ShowSweep();

    rsn::dynamics::SpikeStats stats;
    rsn::SliderScale scale;
    NeuronSweeps& sweeps;
};

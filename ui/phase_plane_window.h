#pragma once
// The phase plane: the v-nullcline and the equilibria follow the slider's current, the trail the
// run's steps; a click places the neuron's state.

#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "view_window.h"

#include <QString>

class PhasePlaneWidget;

class PhasePlaneWindow : public ViewWindow {
    Q_OBJECT
public:
    PhasePlaneWindow(RunSession& session, QWidget* parent);

    PhasePlaneWidget* plane = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;
    void NeuronChanged() override;
    // Places the neuron at (v, u) as a click does; beyond the cut-off nothing is placed.
    void PlaceAt(double v, double u);

    const rsn::dynamics::SpikeStats& Stats() const { return stats; }

protected:
    void showEvent(QShowEvent* event) override;
    void RefreshNow() override;

private:
    rsn::dynamics::Trail trail;
    rsn::dynamics::SpikeStats stats;
    bool running = false;
    bool rangeSet = false;
    QString note; // a remark on the last click, shown until the next step
};

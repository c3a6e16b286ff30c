/*
 * Fills the f-I points and the bifurcation diagram's spiking samples in one pass over the slider
 * positions, group by group.
 */
#include "slider_sweeps.h"

#include "sweep_group.h"

namespace rsn::dynamics {

SliderSweeps ComputeSliderSweeps(const NeuronModel& neuron, const SliderScale& scale,
                                 const SweepControl& control) {
    SliderSweeps sweeps{UnrunPoints(scale), EquilibriumDiagram(neuron, scale)};
    // Sized from the same scale as fi, so one index means the same position in both.
    sweeps.bifurcation.spiking = UnrunSamples(scale);
    const NeuronModel rest = NeuronModel::StartingAt(neuron, 0, neuron.vr, 0);
    RunInGroups(int(sweeps.fi.size()), control, [&](int first, int count) {
        RunSweepGroup(rest, first, count, kFiSweepSteps, sweeps.fi, sweeps.bifurcation.spiking);
    });
    return sweeps;
}

} // namespace rsn::dynamics

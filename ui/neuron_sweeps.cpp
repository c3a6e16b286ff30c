/*
 * Computes the slider sweeps in one background job and keeps the last results. Want() registers a
 * view and starts a job when neither the kept results nor the running job match the session's
 * neuron; the job ends in Deliver(), which moves the key from workingOn to resultsOf and emits
 * Finished(). Both keys are compared with the session's model at the moment of asking, so a
 * changed neuron hides old results without clearing them.
 */
#include "neuron_sweeps.h"

#include "model/cell.h"
#include "record/run_record.h"
#include "session/run_session.h"

#include <algorithm>

namespace {

rsn::NeuronModel ParametersOf(const rsn::NeuronModel& model) {
    rsn::NeuronModel parameters;
    parameters.TakeParameters(model);
    return parameters;
}

} // namespace

NeuronSweeps& NeuronSweeps::Of(RunSession& session) {
    auto* sweeps = session.findChild<NeuronSweeps*>(QString(), Qt::FindDirectChildrenOnly);
    // Not a leak: the constructor makes the session its parent, which is also how the next call
    // finds it.
    return sweeps != nullptr ? *sweeps : *new NeuronSweeps(session);
}

NeuronSweeps::NeuronSweeps(RunSession& runSession)
    : QObject(&runSession), session(runSession),
      work(
          this, [this](double share) { emit Progress(share); },
          [this](rsn::dynamics::SliderSweeps sweeps) { Deliver(std::move(sweeps)); }) {}

bool NeuronSweeps::ForTheSessionsNeuron(const rsn::NeuronModel& parameters) const {
    return rsn::SameNeuron(parameters, session.Model());
}

const rsn::dynamics::SliderSweeps* NeuronSweeps::Results() const {
    return results && ForTheSessionsNeuron(resultsOf) ? &*results : nullptr;
}

void NeuronSweeps::Want(const QObject* view) {
    if (std::find(wanting.begin(), wanting.end(), view) == wanting.end()) {
        wanting.push_back(view);
    }
    if (Results() != nullptr) {
        return;
    }
    if (work.Busy()) {
        if (workingOn && ForTheSessionsNeuron(*workingOn)) {
            return; // under way already
        }
        work.Drop(); // for a neuron before
    }
    const rsn::NeuronModel parameters = ParametersOf(session.Model());
    const rsn::SliderScale scale = rsn::PresetOf(parameters.cell).current;
    workingOn = parameters;
    // The count includes both ends: a range from 0 to 10 gives 11.
    work.Start(scale.digitalTo - scale.digitalFrom + 1,
               [parameters, scale](const rsn::dynamics::SweepControl& control) {
                   return rsn::dynamics::ComputeSliderSweeps(parameters, scale, control);
               });
    emit Started();
}

void NeuronSweeps::Release(const QObject* view) {
    wanting.erase(std::remove(wanting.begin(), wanting.end(), view), wanting.end());
    if (wanting.empty()) {
        work.CancelAndWait();
        workingOn.reset();
    }
}

void NeuronSweeps::Deliver(rsn::dynamics::SliderSweeps sweeps) {
    // Without workingOn there is no neuron these sweeps could be filed under, so they are
    // discarded.
    if (!workingOn) {
        return;
    }
    resultsOf = *workingOn;
    workingOn.reset();
    results = std::move(sweeps);
    emit Finished();
}

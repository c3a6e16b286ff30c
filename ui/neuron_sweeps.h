#pragma once
// The f-I sweep and the bifurcation diagram of the session's neuron over its preset's slider
// range, computed off the GUI thread once for every view that shows them: the two views run the
// same neurons from the same rest, so one pass of the runs serves both. A view says it wants the
// results; the work starts unless it is under way for the same neuron already, and work for a
// neuron that has changed since is dropped. When no view wants the results any more, the work
// stops and is waited for. The session has one, made on first use and gone with the session.

#include "background_work.h"
#include "dynamics/slider_sweeps.h"
#include "model/neuron.h"

#include <QObject>

#include <optional>
#include <vector>

class RunSession;

class NeuronSweeps : public QObject {
    Q_OBJECT
public:
    static NeuronSweeps& Of(RunSession& session);

    // The results for the session's neuron as it is now, or null while they are not computed.
    const rsn::dynamics::SliderSweeps* Results() const;
    // `view` wants the results for the session's neuron: they come with Finished() unless
    // Results() has them already.
    void Want(const QObject* view);
    // `view` no longer wants them (it closed, or went): when no view does, the work stops.
    void Release(const QObject* view);

signals:
    void Started(); // work for a neuron began
    void Progress(double share);
    void Finished(); // Results() has the results for the session's neuron

private:
    explicit NeuronSweeps(RunSession& session);
    bool ForTheSessionsNeuron(const rsn::NeuronModel& parameters) const;
    void Deliver(rsn::dynamics::SliderSweeps sweeps);

    RunSession& session;
    std::vector<const QObject*> wanting;
    std::optional<rsn::NeuronModel> workingOn; // the parameters of the work under way
    rsn::NeuronModel resultsOf;                // the parameters `results` were computed for
    std::optional<rsn::dynamics::SliderSweeps> results;
    BackgroundWork<rsn::dynamics::SliderSweeps> work;
};
